// DDS files: ImageMagick's DXT1 and DXT5 files decoded in software (sizes
// that end inside a block, levels down to 1 x 1), the mipmap rules,
// compressed levels for a GPU that takes S3TC, refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lark/platform/DdsContainer.h"
#include "lark/platform/Image.h"
#include "lark/platform/PixelFormat.h"
#include "lark/platform/S3tcDecoder.h"
#include "tests/platform/ContainerBytes.h"
#include "tests/platform/ContainerDecoding.h"
#include "tests/platform/RgbaPixels.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using namespace test;
using Format = Image::Format;

// Compares with an independent S3TC decoding (ImageMagick's, libsquish's):
// both widen and interpolate exactly, truncating where the engine rounds,
// so every channel of every pixel is within 1.
void expectCloseToReference(const Bytes& ours, const Bytes& reference) {
    ASSERT_EQ(ours.size(), reference.size());
    int worst = 0;
    size_t where = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const int difference = std::abs(int(ours[i]) - int(reference[i]));
        if (difference > worst) {
            worst = difference;
            where = i;
        }
    }
    EXPECT_LE(worst, 1) << "pixel " << where / 4 << ", channel " << where % 4;
}

Bytes ddsHeader(uint32_t width, uint32_t height, uint32_t mipmaps, const char* fourCC) {
    Bytes header(128, 0);
    std::memcpy(header.data(), "DDS ", 4);
    auto put = [&header](size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[offset + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put(4, 124);
    put(12, height);
    put(16, width);
    put(28, mipmaps);
    std::memcpy(header.data() + 84, fourCC, 4);
    return header;
}

TEST(DdsContainerTest, ImageMagickDxt1AndDxt5DecodeInSoftware) {
    GpuFeatures gpu("");
    for (const char* compression : {"dxt1", "dxt5"}) {
        SCOPED_TRACE(compression);
        // ImageMagick's DDS file of a 32 x 16 picture, one level (DXT1 without
        // alpha), and its own decoding.
        const std::string file = std::string("containers/") + compression;
        const Bytes bytes = readFixture(file + ".dds");
        Image image;
        ASSERT_TRUE(decodes(image, bytes));
        EXPECT_EQ(image.getFileType(), Format::S3TC);
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
        ASSERT_EQ(image.getNumberOfMipmaps(), 1);
        EXPECT_EQ(image.getMipmaps()[0].address, image.getData());
        EXPECT_EQ(image.getMipmaps()[0].len, 32 * 16 * 4);
        expectCloseToReference(toRgba(image), readFixture(file + ".reference.rgba"));
    }
}

TEST(DdsContainerTest, MipmapCountRules) {
    GpuFeatures gpu("");
    // Zero declared: one level.
    const Bytes block = noise(16, 4);
    Image single;
    ASSERT_TRUE(decodes(single, concat(ddsHeader(4, 4, 0, "DXT5"), block)));
    EXPECT_EQ(single.getNumberOfMipmaps(), 1);
    Bytes expected(64);
    ASSERT_TRUE(s3tcDecode(block.data(), block.size(), expected.data(), 4, 4, S3tcVariant::DXT5));
    EXPECT_EQ(Bytes(single.getData(), single.getData() + single.getDataLen()), expected);

    // Five declared for 4 x 4: 4 x 4, 2 x 2 and 1 x 1 filled (each small one
    // the corner of its block), two empty.
    Image five;
    const Bytes blocks = noise(24, 5);
    ASSERT_TRUE(decodes(five, concat(ddsHeader(4, 4, 5, "DXT1"), blocks)));
    ASSERT_EQ(five.getNumberOfMipmaps(), 5);
    const MipmapInfo* levels = five.getMipmaps();
    EXPECT_EQ(levels[0].len, 64);
    EXPECT_EQ(levels[1].len, 16);
    EXPECT_EQ(levels[2].len, 4);
    EXPECT_EQ(levels[1].address, levels[0].address + 64);
    for (int level = 1; level <= 2; ++level) {
        const uint32_t side = 4u >> level;
        Bytes corner(side * side * 4);
        ASSERT_TRUE(s3tcDecode(blocks.data() + 8 * level, 8, corner.data(), side, side, S3tcVariant::DXT1));
        EXPECT_EQ(levelBytes(levels[level]), corner);
    }
    EXPECT_EQ(levels[3].address, nullptr);
    EXPECT_EQ(levels[3].len, 0);
    EXPECT_EQ(levels[4].address, nullptr);
    EXPECT_EQ(five.getDataLen(), 84);
}

TEST(DdsContainerTest, ImageMagickMipmapsAreWalked) {
    GpuFeatures gpu("");
    // ImageMagick's DXT5 file of a 16 x 16 picture with two more levels.
    const Bytes bytes = readFixture("containers/mips.dds");
    Image image;
    ASSERT_TRUE(decodes(image, bytes));
    ASSERT_EQ(image.getNumberOfMipmaps(), 3);
    const int lengths[] = {16 * 16 * 4, 8 * 8 * 4, 4 * 4 * 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(image.getMipmaps()[i].len, lengths[i]);
        EXPECT_TRUE(inside(image, image.getMipmaps()[i].address));
    }
    const Bytes reference = readFixture("containers/mips.reference.rgba");
    expectCloseToReference(Bytes(image.getData(), image.getData() + lengths[0]), reference);
}

// ImageMagick's files of 37 x 21 pixels, whose last block column and row
// reach past the image: every pixel within 1 of ImageMagick's decoding.
TEST(DdsContainerTest, ImagesEndingInsideABlockDecodeEveryPixel) {
    GpuFeatures gpu("");
    for (const char* compression : {"dxt1", "dxt5"}) {
        SCOPED_TRACE(compression);
        const std::string file = std::string("decoders/") + compression + "-37x21";
        Image image;
        ASSERT_TRUE(decodes(image, readFixture(file + ".dds")));
        ASSERT_EQ(image.getWidth(), 37);
        ASSERT_EQ(image.getHeight(), 21);
        expectCloseToReference(toRgba(image), readFixture(file + ".reference.rgba"));
    }
}

// ImageMagick's files of a 16 x 8 picture with every level down to 1 x 1
// (8 x 4, 4 x 2, 2 x 1, 1 x 1): each level within 1 of libsquish's decoding
// of that level's blocks.
TEST(DdsContainerTest, EveryMipmapLevelDecodesDownToOnePixel) {
    GpuFeatures gpu("");
    const int sizes[][2] = {{16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
    for (const char* compression : {"dxt1", "dxt5"}) {
        SCOPED_TRACE(compression);
        const std::string file = std::string("decoders/levels-") + compression;
        Image image;
        ASSERT_TRUE(decodes(image, readFixture(file + ".dds")));
        ASSERT_EQ(image.getNumberOfMipmaps(), 5);
        const Bytes reference = readFixture(file + ".levels.rgba");
        size_t offset = 0;
        for (int level = 0; level < 5; ++level) {
            SCOPED_TRACE(testing::Message() << "level " << level);
            const size_t bytes = size_t(sizes[level][0]) * sizes[level][1] * 4;
            ASSERT_EQ(image.getMipmaps()[level].len, int(bytes));
            ASSERT_LE(offset + bytes, reference.size());
            expectCloseToReference(
                levelBytes(image.getMipmaps()[level]),
                Bytes(reference.begin() + ptrdiff_t(offset), reference.begin() + ptrdiff_t(offset + bytes)));
            offset += bytes;
        }
        EXPECT_EQ(offset, reference.size());
    }
}

TEST(DdsContainerTest, CompressedLevelsWhenTheGpuTakesS3tc) {
    TextureSupport support;
    support.s3tc = true;
    const Bytes levels = noise(64 + 16 + 16, 6);
    const Bytes file = concat(ddsHeader(8, 8, 3, "DXT3"), levels);
    ImagePixels out;
    ASSERT_TRUE(DdsContainer::decode(file.data(), file.size(), out, support));
    EXPECT_EQ(out.renderFormat, PixelFormat::S3TC_DXT3);
    ASSERT_EQ(out.numberOfMipmaps, 3);
    EXPECT_EQ(out.dataLen, ssize_t(levels.size()));
    EXPECT_EQ(out.mipmaps[0].address, out.data);
    EXPECT_EQ(out.mipmaps[1].address, out.data + 64);
    EXPECT_EQ(out.mipmaps[2].address, out.data + 80);
    EXPECT_EQ(out.mipmaps[2].len, 16);
}

TEST(DdsContainerTest, TruncatedOrUnknownFilesFail) {
    GpuFeatures gpu("");
    const std::vector<RefusedCase> cases = {
        {"short header", Bytes{'D', 'D', 'S', ' ', 0, 0}, "header"},
        {"level data cut", concat(ddsHeader(8, 8, 1, "DXT1"), noise(31, 1)), "ends inside level 0"},
        {"small level missing", concat(ddsHeader(8, 8, 2, "DXT1"), noise(32, 1)), "ends inside level 1"},
        {"seventeen levels", concat(ddsHeader(4, 4, 17, "DXT1"), noise(64, 1)), "levels"},
        {"unknown fourcc", concat(ddsHeader(4, 4, 1, "ATI2"), noise(16, 1)), "pixel format"},
        {"zero size", concat(ddsHeader(0, 4, 1, "DXT1"), noise(16, 1)), "refused"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        Image image;
        EXPECT_FALSE(decodes(image, c.file));
        EXPECT_EQ(image.getFileType(), Format::S3TC);
        EXPECT_TRUE(logs.contains(c.logged));
    }
}

}  // namespace
}  // namespace lark
