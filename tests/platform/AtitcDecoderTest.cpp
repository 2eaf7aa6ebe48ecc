// The ATITC decoder: both colour modes against the format's formulas, the
// alpha variants, blocks at the image's edges and short input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "lark/platform/AtitcDecoder.h"
#include "tests/platform/TextureBlocks.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace lark::test;

constexpr lark::AtitcVariant kAtcVariants[] = {lark::AtitcVariant::ATC_RGB,
                                               lark::AtitcVariant::ATC_EXPLICIT_ALPHA,
                                               lark::AtitcVariant::ATC_INTERPOLATED_ALPHA};

size_t atcBlockSize(lark::AtitcVariant variant) {
    return variant == lark::AtitcVariant::ATC_RGB ? 8 : 16;
}

Bytes decodeAtitc(const Bytes& blocks, uint32_t width, uint32_t height, lark::AtitcVariant variant) {
    Bytes out(size_t(width) * height * 4, kUntouched);
    EXPECT_TRUE(lark::atitcDecode(blocks.data(), blocks.size(), out.data(), width, height, variant));
    return out;
}

Bytes decodeAtitc(const Bytes& blocks, lark::AtitcVariant variant) {
    return decodeAtitc(blocks, 4, 4, variant);
}

// The format's colours as real numbers, rounded at the end: an n-bit field
// v stands for v / (2^n - 1) of full scale, widened the way the hardware
// does (v x 8.25 for 5 bits, v x 4.0625 for 6, fractions dropped).
using Rgb = std::array<double, 3>;

double field(uint32_t word, int shift, int bits) {
    const uint32_t v = (word >> shift) & ((1u << bits) - 1);
    return std::floor(bits == 5 ? v * 8.25 : v * 4.0625);
}

// c0: 1:5:5:5 with bit 15 the mode; c1: 5:6:5. The low field is byte 0.
Rgb colour0(uint32_t c0) {
    return {field(c0, 0, 5), field(c0, 5, 5), field(c0, 10, 5)};
}

Rgb colour1(uint32_t c1) {
    return {field(c1, 0, 5), field(c1, 5, 6), field(c1, 11, 5)};
}

Pixel pixel(const Rgb& rgb, int alpha) {
    Pixel p;
    for (int i = 0; i < 3; ++i) p[i] = int(std::lround(std::max(0.0, rgb[i])));
    p[3] = alpha;
    return p;
}

Rgb mix(const Rgb& a, double wa, const Rgb& b, double wb) {
    return {a[0] * wa + b[0] * wb, a[1] * wa + b[1] * wb, a[2] * wa + b[2] * wb};
}

// Mode 0: c0, 2/3 c0 + 1/3 c1, 1/3 c0 + 2/3 c1, c1. Mode 1: black, c0 less a
// quarter of c1 (held at 0), c0, c1.
std::array<Pixel, 4> expectedColours(uint32_t c0, uint32_t c1) {
    const Rgb a = colour0(c0);
    const Rgb b = colour1(c1);
    if ((c0 & 0x8000) == 0) {
        return {pixel(a, 255), pixel(mix(a, 2.0 / 3, b, 1.0 / 3), 255),
                pixel(mix(a, 1.0 / 3, b, 2.0 / 3), 255), pixel(b, 255)};
    }
    return {Pixel{0, 0, 0, 255}, pixel(mix(a, 1.0, b, -0.25), 255), pixel(a, 255), pixel(b, 255)};
}

TEST(TextureDecoderAtitcTest, ColoursFollowTheFormatsFormulas) {
    const uint32_t cases[][2] = {
        // mode 0
        {0x7C00, 0x001F},
        {0x001F, 0xF800},
        {0x03E0, 0x07E0},
        {0x7FFF, 0x0000},
        {0x0000, 0xFFFF},
        {0x4210, 0x8410},
        {0x1234, 0xABCD},
        {0x0421, 0x0821},
        // mode 1: a channel of c1 / 4 above c0's is held at 0
        {0xC008, 0x4010},
        {0xC000, 0x001F},
        {0x8200, 0x07E0},
        {0xFFFF, 0xFFFF},
        {0x8000, 0xFFFF},
        {0xFFFF, 0x0000},
        {0x9E73, 0x5A5A},
        {0x8421, 0x0821},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c[0] << " " << c[1]);
        const Bytes out = decodeAtitc(colourBlock(c[0], c[1], colourIndices(indexIsPixelMod4)),
                                      lark::AtitcVariant::ATC_RGB);
        EXPECT_EQ(firstRow(out), expectedColours(c[0], c[1]));
    }
}

// A few of the same, written out: full fields widen to 255, thirds of 255
// are 85 and 170, and mode 1 holds a channel at 0 rather than borrowing.
TEST(TextureDecoderAtitcTest, ColoursWrittenOut) {
    struct Case {
        uint32_t c0, c1;
        std::array<Pixel, 4> colours;
    };
    const Case cases[] = {
        {0x7C00, 0x001F, {{{0, 0, 255, 255}, {85, 0, 170, 255}, {170, 0, 85, 255}, {255, 0, 0, 255}}}},
        {0x03E0, 0x07E0, {{{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}}}},
        {0xC008, 0x4010, {{{0, 0, 0, 255}, {33, 0, 116, 255}, {66, 0, 132, 255}, {132, 0, 66, 255}}}},
        {0xC000, 0x001F, {{{0, 0, 0, 255}, {0, 0, 132, 255}, {0, 0, 132, 255}, {255, 0, 0, 255}}}},
        {0x8200, 0x07E0, {{{0, 0, 0, 255}, {0, 68, 0, 255}, {0, 132, 0, 255}, {0, 255, 0, 255}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.c0 << " " << c.c1);
        const Bytes out = decodeAtitc(colourBlock(c.c0, c.c1, colourIndices(indexIsPixelMod4)),
                                      lark::AtitcVariant::ATC_RGB);
        EXPECT_EQ(firstRow(out), c.colours);
    }
}

TEST(TextureDecoderAtitcTest, AlphaVariants) {
    uint64_t nibbles = 0;
    for (int i = 0; i < 16; ++i) nibbles |= uint64_t(15 - i) << (4 * i);
    Bytes explicitBlock;
    append64(explicitBlock, nibbles);
    explicitBlock = explicitBlock + colourBlock(0x7C00, 0x001F, 0);
    const Bytes out = decodeAtitc(explicitBlock, lark::AtitcVariant::ATC_EXPLICIT_ALPHA);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), (Pixel{0, 0, 255, 17 * (15 - i)}));
    }

    // Mode 1's black takes the alpha block's value like every colour.
    Bytes black;
    append64(black, nibbles);
    black = black + colourBlock(0x8000, 0, 0);
    EXPECT_EQ(pixelAt(decodeAtitc(black, lark::AtitcVariant::ATC_EXPLICIT_ALPHA), 4, 1, 0),
              (Pixel{0, 0, 0, 17 * 14}));

    struct Case {
        int a0, a1;
        std::array<int, 8> table;
    };
    const Case cases[] = {
        {200, 10, {200, 10, 173, 146, 119, 91, 64, 37}},
        {10, 200, {10, 200, 48, 86, 124, 162, 0, 255}},
        {77, 77, {77, 77, 77, 77, 77, 77, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a0 << "," << c.a1);
        Bytes interpolated = dxt5AlphaBlock(c.a0, c.a1);
        const Bytes colour = colourBlock(0x7C00, 0x001F, 0);
        std::copy(colour.begin(), colour.end(), interpolated.begin() + 8);
        const Bytes alpha = decodeAtitc(interpolated, lark::AtitcVariant::ATC_INTERPOLATED_ALPHA);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(pixelAt(alpha, 4, i % 4, i / 4), (Pixel{0, 0, 255, c.table[i % 8]}));
        }
    }
}

// Each size decodes to the top-left corner of the same blocks decoded at the
// size rounded up to whole blocks, and writes nothing past the image.
TEST(TextureDecoderAtitcTest, EdgeBlocksGiveEveryPixelInsideTheImage) {
    std::mt19937 random(1357);
    for (const lark::AtitcVariant variant : kAtcVariants) {
        for (const EdgeSize size : kEdgeSizes) {
            SCOPED_TRACE(testing::Message()
                         << "variant " << int(variant) << ", " << size.width << "x" << size.height);
            const uint32_t fullWidth = (size.width + 3) / 4 * 4;
            const uint32_t fullHeight = (size.height + 3) / 4 * 4;
            Bytes blocks(size_t(fullWidth / 4) * (fullHeight / 4) * atcBlockSize(variant));
            for (auto& b : blocks) b = static_cast<unsigned char>(random());
            const Bytes full = decodeAtitc(blocks, fullWidth, fullHeight, variant);
            const Bytes out = decodeAtitc(blocks, size.width, size.height, variant);
            EXPECT_EQ(out, topLeft(full, fullWidth, size.width, size.height));
        }
    }
}

TEST(TextureDecoderAtitcTest, ShortInputIsRefused) {
    const Bytes blocks(16 * 4, 0x3C);
    Bytes out(16 * 4, kUntouched);
    for (auto variant : kAtcVariants) {
        SCOPED_TRACE(int(variant));
        LogCapture logs;
        const size_t needed = atcBlockSize(variant);
        EXPECT_FALSE(lark::atitcDecode(blocks.data(), needed - 1, out.data(), 4, 4, variant));
        EXPECT_FALSE(lark::atitcDecode(blocks.data(), needed - 1, out.data(), 2, 2, variant));
        EXPECT_FALSE(lark::atitcDecode(blocks.data(), 2 * needed - 1, out.data(), 5, 3, variant));
        EXPECT_FALSE(
            lark::atitcDecode(blocks.data(), blocks.size(), out.data(), 0x7FFFFFFF, 0x7FFFFFFF, variant));
        EXPECT_EQ(logs.count(), 4u);
        EXPECT_EQ(out, Bytes(out.size(), kUntouched));
        EXPECT_TRUE(lark::atitcDecode(nullptr, 0, nullptr, 0, 0, variant));
    }
}

}  // namespace
