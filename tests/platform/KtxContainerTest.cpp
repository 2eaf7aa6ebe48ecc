// KTX files: ATITC levels decoded in software (to the last pixel of an edge
// block) or kept compressed, the internal formats and the size bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lark/platform/AtitcDecoder.h"
#include "lark/platform/Image.h"
#include "lark/platform/KtxContainer.h"
#include "lark/platform/PixelFormat.h"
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

// The same file is read twice, first with no GPU extensions reported and then with the ATC one, so
// only the settings differ between the RGBA8888 result and the one that stays compressed.
TEST(KtxContainerTest, AtitcLevelsDecodeInSoftwareOrStayCompressed) {
    const Bytes level0 = noise(32, 7);  // 8 x 8: 2 x 2 blocks of 8 bytes
    const Bytes level1 = noise(8, 8);   // 4 x 4: one block
    // The eight key/value bytes push level 0's size word from offset 64 to 72, so a reader that
    // ignored them would take 0x11111111 as the level size.
    const Bytes file = ktx(0x8C92, 8, 8, {level0, level1}, Bytes(8, 0x11));
    {
        GpuFeatures gpu("");
        Image image;
        ASSERT_TRUE(decodes(image, file));
        EXPECT_EQ(image.getFileType(), Format::ATITC);
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
        ASSERT_EQ(image.getNumberOfMipmaps(), 2);
        Bytes expected0(8 * 8 * 4), expected1(4 * 4 * 4);
        // The expected pixels come from the same decoder, called directly on each level's bytes.
        // This checks that the container hands over the right bytes and dimensions, not that the
        // decoder's colours are right.
        ASSERT_TRUE(atitcDecode(level0.data(), level0.size(), expected0.data(), 8, 8, AtitcVariant::ATC_RGB));
        ASSERT_TRUE(atitcDecode(level1.data(), level1.size(), expected1.data(), 4, 4, AtitcVariant::ATC_RGB));
        EXPECT_EQ(levelBytes(image.getMipmaps()[0]), expected0);
        EXPECT_EQ(levelBytes(image.getMipmaps()[1]), expected1);
        // Decoded levels are packed with no size words between them: 256 + 64 = 320 bytes.
        EXPECT_EQ(image.getDataLen(), 8 * 8 * 4 + 4 * 4 * 4);
    }
    {
        GpuFeatures gpu(kAtcExtension);
        Image image;
        ASSERT_TRUE(decodes(image, file));
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::ATC_RGB);
        ASSERT_EQ(image.getNumberOfMipmaps(), 2);
        // Everything from level 0's data to the end, size word included.
        EXPECT_EQ(image.getDataLen(), 32 + 4 + 8);
        EXPECT_EQ(image.getMipmaps()[0].address, image.getData());
        EXPECT_EQ(image.getMipmaps()[0].len, 32);
        // Level 1 starts after level 0's 32 bytes and its own 4-byte size word, which stays in the
        // buffer; hence 36, and a total of 44.
        EXPECT_EQ(image.getMipmaps()[1].address, image.getData() + 36);
        EXPECT_EQ(levelBytes(image.getMipmaps()[1]), level1);
    }
}

// A 5 x 3 image and its levels down to 1 x 1 each take one block (two for
// level 0) and decode every pixel: a level is the corner of its blocks
// decoded at the size rounded up to whole blocks.
TEST(KtxContainerTest, LevelsEndingInsideABlockDecodeEveryPixel) {
    GpuFeatures gpu("");
    // Blocks here take 16 bytes. Level 0 is two blocks wide and one high, so 32 bytes; the smaller
    // levels still need a whole block each.
    const std::vector<Bytes> levels = {noise(32, 21), noise(16, 22), noise(16, 23)};
    const Bytes file = ktx(0x8C93, 5, 3, levels);
    Image image;
    ASSERT_TRUE(decodes(image, file));
    ASSERT_EQ(image.getNumberOfMipmaps(), 3);
    // Each side halves rounding down but never drops below 1: 5, 2, 1 across and 3, 1, 1 down.
    const uint32_t sizes[][2] = {{5, 3}, {2, 1}, {1, 1}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const uint32_t width = sizes[i][0];
        const uint32_t height = sizes[i][1];
        // Rounds up to whole blocks: 5 gives 8, while 2 and 1 give 4. No level is taller than 3,
        // so the full height is always 4.
        const uint32_t fullWidth = (width + 3) / 4 * 4;
        Bytes full(fullWidth * 4 * 4);
        ASSERT_TRUE(atitcDecode(levels[i].data(), levels[i].size(), full.data(), fullWidth, 4,
                                AtitcVariant::ATC_EXPLICIT_ALPHA));
        Bytes corner;
        for (uint32_t y = 0; y < height; ++y) {
            // Rows are copied one by one because the full picture has a wider stride. At level 0
            // each row is 32 bytes, of which the first 20 are kept, giving 60 bytes for three
            // rows.
            corner.insert(corner.end(), full.begin() + y * fullWidth * 4,
                          full.begin() + (y * fullWidth + width) * 4);
        }
        EXPECT_EQ(levelBytes(image.getMipmaps()[i]), corner);
    }
}

TEST(KtxContainerTest, InternalFormatsMapToAtcKinds) {
    struct Case {
        uint32_t internalFormat;
        PixelFormat compressed;
        size_t blockBytes;
    };
    const Case cases[] = {
        {0x8C92, PixelFormat::ATC_RGB, 8},
        {0x8C93, PixelFormat::ATC_EXPLICIT_ALPHA, 16},
        {0x87EE, PixelFormat::ATC_INTERPOLATED_ALPHA, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.internalFormat);
        // A 4 x 4 picture is exactly one block, so the level length equals the block size of the
        // format.
        const Bytes file = ktx(c.internalFormat, 4, 4, {noise(c.blockBytes, 9)});
        {
            GpuFeatures gpu(kAtcExtension);
            Image image;
            ASSERT_TRUE(decodes(image, file));
            EXPECT_EQ(image.getRenderFormat(), c.compressed);
            EXPECT_EQ(image.getMipmaps()[0].len, int(c.blockBytes));
        }
        {
            GpuFeatures gpu("");
            Image image;
            ASSERT_TRUE(decodes(image, file));
            EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
        }
    }
}

TEST(KtxContainerTest, SizesAreBoundedByTheData) {
    GpuFeatures gpu("");
    Bytes cut = ktx(0x8C92, 8, 8, {noise(32, 1)});
    // Level 0 still declares 32 bytes, but only 31 remain.
    cut.resize(cut.size() - 1);
    Bytes keyValuesPast = ktx(0x8C92, 4, 4, {noise(8, 1)});
    // Bytes 60 to 63 hold the key/value length, low byte first. Setting the low two declares 65535
    // bytes in a file of 76.
    keyValuesPast[60] = 0xFF;
    keyValuesPast[61] = 0xFF;
    const std::vector<RefusedCase> cases = {
        {"short header", Bytes{0xAB, 'K', 'T', 'X', ' '}, "header"},
        {"level data cut", cut, "ends inside level 0"},
        {"second level missing", ktx(0x8C92, 8, 8, {noise(32, 1)}, {}, 2), "ends inside level 1"},
        {"key/value data past the file", keyValuesPast, "before the first level"},
        {"seventeen levels", ktx(0x8C92, 4, 4, {noise(8, 1)}, {}, 17), "levels"},
        // Blocks of no known size would take no bytes: 85 bytes declaring
        // 6407 x 8456 pixels (216 MB decoded) of nothing.
        {"unknown internal format", ktx(0x1234, 6407, 8456, {Bytes(1, 0)}), "not one of the ATC formats"},
        {"unknown internal format kept", ktx(0x1234, 4, 4, {noise(8, 1)}), "not one of the ATC formats"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps a message logged by an earlier one from satisfying the
        // check.
        LogCapture logs;
        Image image;
        EXPECT_FALSE(decodes(image, c.file));
        // The type is expected even though loading fails, and even for the five-byte file, so it
        // cannot depend on a complete header.
        EXPECT_EQ(image.getFileType(), Format::ATITC);
        EXPECT_TRUE(logs.contains(c.logged));
    }
    // Zero levels declared reads one.
    Image zero;
    ASSERT_TRUE(decodes(zero, ktx(0x8C92, 4, 4, {noise(8, 1)}, {}, 0)));
    EXPECT_EQ(zero.getNumberOfMipmaps(), 1);
}

}  // namespace
}  // namespace lark
