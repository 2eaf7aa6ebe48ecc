// The ATITC decoder: both colour modes, the alpha variants, small levels
// and short input.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lark/platform/AtitcDecoder.h"
#include "tests/platform/TextureBlocks.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace lark::test;

Bytes decodeAtitc(const Bytes& blocks, lark::AtitcVariant variant) {
    Bytes out(4 * 4 * 4, kUntouched);
    EXPECT_TRUE(lark::atitcDecode(blocks.data(), blocks.size(), out.data(), 4, 4, variant));
    return out;
}

TEST(TextureDecoderAtitcTest, ModeZeroInterpolatesBetweenTheColours) {
    const Bytes out = decodeAtitc(colourBlock(0x7C00, 0x001F, colourIndices(indexIsPixelMod4)),
                                  lark::AtitcVariant::ATC_RGB);
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{0, 0, 248, 255}));  // c0: high field in byte 2
    EXPECT_EQ(pixelAt(out, 4, 1, 0), (Pixel{81, 0, 162, 255}));
    EXPECT_EQ(pixelAt(out, 4, 2, 0), (Pixel{162, 0, 81, 255}));
    EXPECT_EQ(pixelAt(out, 4, 3, 0), (Pixel{248, 0, 0, 255}));  // c1: low field in byte 0

    // The middle field of c0 takes bits 4-9 and then bits 8-9; c1's is 6 bits.
    const Bytes green = decodeAtitc(colourBlock(0x03E0, 0x07E0, colourIndices(indexIsPixelMod4)),
                                    lark::AtitcVariant::ATC_RGB);
    EXPECT_EQ(pixelAt(green, 4, 0, 0), (Pixel{0, 251, 0, 255}));
    EXPECT_EQ(pixelAt(green, 4, 3, 0), (Pixel{0, 255, 0, 255}));
}

TEST(TextureDecoderAtitcTest, ModeOneSubtractsAQuarter) {
    const Bytes out = decodeAtitc(colourBlock(0xC008, 0x4010, colourIndices(indexIsPixelMod4)),
                                  lark::AtitcVariant::ATC_RGB);
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(out, 4, 1, 0), (Pixel{32, 0, 112, 255}));  // c0 - c1 / 4
    EXPECT_EQ(pixelAt(out, 4, 2, 0), (Pixel{64, 0, 128, 255}));  // c0
    EXPECT_EQ(pixelAt(out, 4, 3, 0), (Pixel{128, 0, 64, 255}));  // c1

    // On the packed forms a byte that goes below zero borrows from the next.
    const Bytes borrow = decodeAtitc(colourBlock(0xC000, 0x001F, 1u << 0), lark::AtitcVariant::ATC_RGB);
    EXPECT_EQ(pixelAt(borrow, 4, 0, 0), (Pixel{194, 0, 127, 255}));
    const Bytes green = decodeAtitc(colourBlock(0x8200, 0x07E0, 1u << 0), lark::AtitcVariant::ATC_RGB);
    EXPECT_EQ(pixelAt(green, 4, 0, 0), (Pixel{0, 66, 0, 255}));  // 130 - 255 / 4
}

TEST(TextureDecoderAtitcTest, AlphaVariants) {
    uint64_t nibbles = 0;
    for (int i = 0; i < 16; ++i) nibbles |= uint64_t(15 - i) << (4 * i);
    Bytes explicitBlock;
    append64(explicitBlock, nibbles);
    explicitBlock = explicitBlock + colourBlock(0x7C00, 0x001F, 0);
    const Bytes out = decodeAtitc(explicitBlock, lark::AtitcVariant::ATC_EXPLICIT_ALPHA);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), (Pixel{0, 0, 248, 17 * (15 - i)}));
    }

    Bytes interpolated = dxt5AlphaBlock(200, 10);
    const Bytes colour = colourBlock(0x7C00, 0x001F, 0);
    std::copy(colour.begin(), colour.end(), interpolated.begin() + 8);
    const Bytes alpha = decodeAtitc(interpolated, lark::AtitcVariant::ATC_INTERPOLATED_ALPHA);
    const int table[8] = {200, 10, 172, 145, 118, 91, 64, 37};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixelAt(alpha, 4, i % 4, i / 4), (Pixel{0, 0, 248, table[i % 8]}));
    }
}

TEST(TextureDecoderAtitcTest, SmallLevelsAndShortInput) {
    const Bytes blocks(16 * 4, 0x3C);
    Bytes out(16 * 4, kUntouched);
    EXPECT_TRUE(
        lark::atitcDecode(blocks.data(), blocks.size(), out.data(), 2, 2, lark::AtitcVariant::ATC_RGB));
    EXPECT_EQ(out, Bytes(out.size(), kUntouched));
    for (auto variant : {lark::AtitcVariant::ATC_RGB, lark::AtitcVariant::ATC_EXPLICIT_ALPHA,
                         lark::AtitcVariant::ATC_INTERPOLATED_ALPHA}) {
        LogCapture logs;
        const size_t needed = variant == lark::AtitcVariant::ATC_RGB ? 8 : 16;
        EXPECT_FALSE(lark::atitcDecode(blocks.data(), needed - 1, out.data(), 4, 4, variant));
        EXPECT_FALSE(
            lark::atitcDecode(blocks.data(), blocks.size(), out.data(), 0x7FFFFFFF, 0x7FFFFFFF, variant));
        EXPECT_EQ(logs.count(), 2u);
        EXPECT_EQ(out, Bytes(out.size(), kUntouched));
    }
}

}  // namespace
