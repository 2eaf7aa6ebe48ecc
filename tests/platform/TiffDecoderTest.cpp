// TIFF files cut short: ImageMagick's files in its own layout (pixels, then
// the directory) and rearranged with the directory first, so that the cut
// falls inside a strip that libtiff then reads past the end of the data.
// Each must fail with a log line, and without a memory error (the suite runs
// under AddressSanitizer; the bytes are an exactly sized heap copy).
#include <gtest/gtest.h>

#include <string>

#include "lark/platform/Image.h"
#include "lark/platform/TiffDecoder.h"
#include "tests/platform/ExactCopy.h"
#include "tests/platform/RgbaPixels.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using namespace test;

// The generated fixtures tiff/<name>.tif: 8 x 8 (16 x 16 for LZW) RGBA.
const char* const kFiles[] = {"magick-layout", "directory-first", "directory-first-lzw"};

TEST(TiffDecoderTest, WholeFilesInEitherLayoutDecode) {
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        const std::string file = std::string("tiff/") + name;
        const Bytes bytes = readFixture(file + ".tif");
        Image image;
        ASSERT_TRUE(image.initWithImageData(bytes.data(), ssize_t(bytes.size())));
        EXPECT_EQ(image.getFileType(), Image::Format::TIFF);
        // libtiff rounds c x a / 255; the engine formula may differ by one.
        EXPECT_LE(maxDifference(toRgba(image), premultiplied(readFixture(file + ".reference.rgba"))), 1);
    }
}

TEST(TiffDecoderTest, CutFilesFailWithALogLine) {
    struct Case {
        const char* name;
        size_t length;  // bytes kept; 0 for "all but the last byte"
    };
    // 312 bytes hold the directory of the 8 x 8 files rearranged and cut
    // their strip; in ImageMagick's layout (strip, then directory from byte
    // 264) the directory is lost instead. Only the pixels count: the last
    // bytes of ImageMagick's file are tag text libtiff can do without.
    const Case cases[] = {
        {"magick-layout", 312},     {"magick-layout", 100},       {"magick-layout", 270},
        {"directory-first", 312},   {"directory-first", 480},     {"directory-first", 0},
        {"directory-first", 100},   {"directory-first-lzw", 312}, {"directory-first-lzw", 600},
        {"directory-first-lzw", 0},
    };
    for (const Case& c : cases) {
        const Bytes bytes = readFixture(std::string("tiff/") + c.name + ".tif");
        const size_t length = c.length == 0 ? bytes.size() - 1 : c.length;
        SCOPED_TRACE(testing::Message() << c.name << " cut to " << length << " of " << bytes.size());
        ASSERT_LT(length, bytes.size());
        const auto cut = exactCopy(bytes.data(), length);
        LogCapture logs;
        ImagePixels pixels;
        EXPECT_FALSE(TiffDecoder::decode(cut.get(), length, pixels));
        EXPECT_TRUE(logs.contains("TIFF:"));
        EXPECT_EQ(pixels.data, nullptr);

        Image image;
        EXPECT_FALSE(image.initWithImageData(cut.get(), ssize_t(length)));
        EXPECT_EQ(image.getData(), nullptr);
    }
}

TEST(TiffDecoderTest, EveryLengthOfASmallFileFailsOrDecodes) {
    // Each cut of the rearranged 8 x 8 file, from the header to the last
    // pixel byte: only the whole file decodes.
    const Bytes bytes = readFixture("tiff/directory-first.tif");
    ASSERT_GT(bytes.size(), 8u);
    for (size_t length = 8; length <= bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const auto cut = exactCopy(bytes.data(), length);
        LogCapture logs;
        ImagePixels pixels;
        const bool decoded = TiffDecoder::decode(cut.get(), length, pixels);
        EXPECT_EQ(decoded, length == bytes.size());
        if (!decoded) {
            EXPECT_GT(logs.count(), 0u);
        }
    }
}

}  // namespace
}  // namespace lark
