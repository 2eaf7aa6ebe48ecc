// JPEG decoding bounds: progressive files with more scans than any encoder
// writes, or whose coefficients would need more memory than the largest
// image, are refused with a log line; every other file decodes exactly as
// libjpeg decodes it without those bounds. The many-scan files are encoded
// here by libjpeg itself with a hand-written scan script.
#include <gtest/gtest.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>

#include "lark/platform/Image.h"
#include "lark/platform/JpegCodec.h"
#include "tests/platform/ContainerBytes.h"
#include "tests/platform/ExactCopy.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using namespace test;

// The first `count` scans of the longest valid progressive script for one
// component of 8-bit samples: the DC coefficient, then each AC coefficient
// in a band of its own, each sent from bit 10 (the lowest point allowed)
// and refined one bit at a time: 64 x 11 = 704 scans in all. Scans that
// start so low carry almost nothing.
std::vector<jpeg_scan_info> longScript(int count) {
    constexpr int kTopBit = 10;
    std::vector<jpeg_scan_info> scans;
    for (int k = 0; k < 64 && int(scans.size()) < count; ++k) {
        for (int ah = 0; ah <= kTopBit && int(scans.size()) < count; ++ah) {
            jpeg_scan_info scan{};
            scan.comps_in_scan = 1;
            scan.component_index[0] = 0;
            scan.Ss = k;
            scan.Se = k;
            scan.Ah = ah == 0 ? 0 : kTopBit - ah + 1;
            scan.Al = kTopBit - ah;
            scans.push_back(scan);
        }
    }
    return scans;
}

struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void failureExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<Failure*>(cinfo->err)->jump, 1);
}

// A grey picture encoded progressively with `scans` scans of longScript.
Bytes progressiveGrey(int width, int height, int scans) {
    Bytes pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<unsigned char>((i * 7) ^ (i / size_t(width)) * 3);
    }
    const std::vector<jpeg_scan_info> script = longScript(scans);
    jpeg_compress_struct cinfo{};
    Failure failure{};
    cinfo.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = failureExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        ADD_FAILURE() << "libjpeg refused the scan script of " << scans << " scans";
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    cinfo.scan_info = script.data();
    cinfo.num_scans = int(script.size());
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &pixels[size_t(cinfo.next_scanline) * width];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The file with the size its frame header declares replaced.
Bytes withDeclaredSize(Bytes file, unsigned width, unsigned height) {
    for (size_t i = 2; i + 9 < file.size(); ++i) {
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            file[i + 5] = static_cast<unsigned char>(height >> 8);
            file[i + 6] = static_cast<unsigned char>(height);
            file[i + 7] = static_cast<unsigned char>(width >> 8);
            file[i + 8] = static_cast<unsigned char>(width);
            return file;
        }
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

// libjpeg's own decoding with no bounds: grey stays grey, anything else
// becomes RGB, as the engine asks for.
Bytes libjpegDecode(const Bytes& file) {
    jpeg_decompress_struct cinfo{};
    Failure failure{};
    cinfo.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = failureExit;
    Bytes out;
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        ADD_FAILURE() << "libjpeg cannot decode the file";
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
    out.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &out[size_t(cinfo.output_scanline) * stride];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

struct Decoded {
    bool ok;
    Bytes pixels;
};

Decoded engineDecode(const Bytes& file) {
    const auto exact = exactCopy(file.data(), file.size());
    ImagePixels pixels;
    const bool ok = JpegCodec::decode(exact.get(), file.size(), pixels);
    Decoded out{ok, {}};
    if (ok) {
        out.pixels.assign(pixels.data, pixels.data + pixels.dataLen);
    }
    return out;
}

TEST(JpegCodecTest, FilesWithinTheBoundsDecodeExactlyAsLibjpegDoes) {
    struct Case {
        const char* name;
        Bytes file;
    };
    // ImageMagick's baseline colour, grey and progressive files (33 x 21),
    // and the longest script that is still accepted.
    const Case cases[] = {
        {"baseline colour", readFixture("image/jpeg-colour.jpg")},
        {"baseline grey", readFixture("image/jpeg-grey.jpg")},
        {"progressive", readFixture("image/jpeg-progressive.jpg")},
        {"256 scans", progressiveGrey(40, 24, 256)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        LogCapture logs;
        const Decoded decoded = engineDecode(c.file);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.pixels, libjpegDecode(c.file));
        EXPECT_TRUE(logs.empty());
    }
}

TEST(JpegCodecTest, TooManyScansAreRefused) {
    // Just past the bound, and the whole 704-scan script.
    for (int scans : {257, 704}) {
        SCOPED_TRACE(scans);
        const Bytes file = progressiveGrey(64, 64, scans);
        ASSERT_FALSE(file.empty());
        LogCapture logs;
        EXPECT_FALSE(engineDecode(file).ok);
        EXPECT_TRUE(logs.contains("more than 256 scans"));

        Image image;
        EXPECT_FALSE(image.initWithImageData(file.data(), ssize_t(file.size())));
        EXPECT_EQ(image.getData(), nullptr);
    }
}

TEST(JpegCodecTest, CoefficientsLargerThanTheMemoryBoundAreRefused) {
    // A small progressive file whose frame declares 8192 x 8192 grey
    // pixels: 64 MiB of pixels, within the one-image limit, but 128 MiB of
    // coefficients; with few scans and with the longest script.
    for (int scans : {11, 704}) {
        SCOPED_TRACE(scans);
        const Bytes file = withDeclaredSize(progressiveGrey(64, 64, scans), 8192, 8192);
        LogCapture logs;
        EXPECT_FALSE(engineDecode(file).ok);
        EXPECT_TRUE(logs.contains("the decoder would need more than"));
    }
}

}  // namespace
}  // namespace lark
