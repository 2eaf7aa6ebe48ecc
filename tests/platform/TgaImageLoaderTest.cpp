// Run-length TGA files written by ImageMagick at each depth: whole files
// load as ImageMagick decodes them, and files cut inside their pixel data
// fail with a status and a log line, as cut plain files do.
#include <gtest/gtest.h>

#include <string>

#include "lark/platform/Image.h"
#include "lark/platform/TGAParser.h"
#include "lark/platform/TgaImageLoader.h"
#include "tests/platform/ExactCopy.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using namespace test;

constexpr int kWidth = 31;
constexpr int kHeight = 19;

// The generated fixtures tga/rle-<name>.tga, 31 x 19, bottom row first,
// with ImageMagick's decodings. ImageMagick writes 8-bit pixels as grey
// run-length data (type 11), which the engine does not read.
struct DepthCase {
    const char* name;
    int depth;
    PixelFormat format;  // NONE: refused
};

const DepthCase kDepths[] = {
    {"8-bit", 8, PixelFormat::NONE},
    {"16-bit", 16, PixelFormat::RGB5A1},
    {"24-bit", 24, PixelFormat::RGB888},
    {"32-bit", 32, PixelFormat::RGBA8888},
};

Bytes tgaFile(const DepthCase& c) {
    return readFixture(std::string("tga/rle-") + c.name + ".tga");
}

// A 5-bit channel as ImageMagick widens it to 8 bits, and back.
int fiveBits(unsigned char eight) {
    return (eight * 31 + 127) / 255;
}

TEST(TgaImageLoaderTest, WholeRunLengthFilesLoadAsImageMagickDecodesThem) {
    for (const DepthCase& c : kDepths) {
        SCOPED_TRACE(c.name);
        const Bytes file = tgaFile(c);
        ASSERT_GT(file.size(), 18u);
        EXPECT_EQ(file[16], c.depth);
        EXPECT_EQ(file[17] & 0x20, 0) << "stored bottom row first";
        LogCapture logs;
        Image image;
        const bool loaded = image.initWithImageData(file.data(), ssize_t(file.size()));
        if (c.format == PixelFormat::NONE) {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(logs.contains("TGA"));
            continue;
        }
        ASSERT_TRUE(loaded);
        EXPECT_EQ(image.getFileType(), Image::Format::TGA);
        EXPECT_EQ(image.getRenderFormat(), c.format);
        ASSERT_EQ(image.getDataLen(), ssize_t(kWidth) * kHeight * c.depth / 8);

        // Both list the rows as stored (bottom row first).
        const Bytes reference = readFixture(std::string("tga/rle-") + c.name + ".reference.rgba");
        ASSERT_EQ(reference.size(), size_t(kWidth) * kHeight * 4);
        const unsigned char* pixels = image.getData();
        int mismatches = 0;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const unsigned char* theirs = &reference[size_t(i) * 4];
            if (c.depth == 16) {
                // The file's own layout: A1 R5 G5 B5, little-endian.
                const unsigned v = pixels[i * 2] | (pixels[i * 2 + 1] << 8);
                mismatches += int((v >> 10) & 31) != fiveBits(theirs[0]);
                mismatches += int((v >> 5) & 31) != fiveBits(theirs[1]);
                mismatches += int(v & 31) != fiveBits(theirs[2]);
                mismatches += (v >> 15) != (theirs[3] >= 128 ? 1u : 0u);
            } else {
                const int channels = c.depth / 8;
                for (int ch = 0; ch < channels; ++ch) {
                    mismatches += pixels[i * channels + ch] != theirs[ch];
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(TgaImageLoaderTest, RunLengthFilesCutInsideThePixelsFail) {
    for (const DepthCase& c : kDepths) {
        const Bytes file = tgaFile(c);
        ASSERT_GT(file.size(), 18u);
        const size_t pixelData = file.size() - 18;  // no image ID, no footer
        for (int percent : {10, 50, 90}) {
            const size_t length = 18 + pixelData * size_t(percent) / 100;
            SCOPED_TRACE(testing::Message()
                         << c.name << " cut at " << percent << "% (" << length << " bytes)");
            const auto cut = exactCopy(file.data(), length);

            LogCapture logs;
            TGAImage* parsed = loadTGAFromBuffer(cut.get(), length);
            ASSERT_NE(parsed, nullptr);
            EXPECT_EQ(parsed->status,
                      c.format == PixelFormat::NONE ? TGA_ERROR_UNSUPPORTED : TGA_ERROR_SHORT_DATA);
            EXPECT_EQ(parsed->imageData, nullptr);
            tgaFree(parsed);

            ImagePixels pixels;
            EXPECT_FALSE(TgaImageLoader::decode(cut.get(), length, pixels));
            EXPECT_EQ(pixels.data, nullptr);
            Image image;
            EXPECT_FALSE(image.initWithImageData(cut.get(), ssize_t(length)));
            EXPECT_TRUE(logs.contains("TGA:"));
            if (c.format != PixelFormat::NONE) {
                EXPECT_TRUE(logs.contains("status 2"));
            }
        }
    }
}

}  // namespace
}  // namespace lark
