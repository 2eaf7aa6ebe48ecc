/*
 * Checks conversions between byte and float colours, comparisons across the two kinds, the named
 * constants and the blend factor pairs. Float to byte scales by 255, cuts the fraction and keeps
 * the low eight bits, so out-of-range values wrap; byte to float divides by 255. Cutting the
 * fraction means that a float colour and a byte colour of the same name can differ, which the
 * mixed comparisons pin down.
 */
#include <gtest/gtest.h>

#include <limits>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "tests/support/FloatSpecials.h"

namespace lark {
namespace {

using test::kInf;
using test::kNaN;

TEST(ColorTest, FloatToByteTruncatesAndKeepsLowEightBits) {
    struct Case {
        float in;
        uint8_t out;
    };
    // The fraction is cut, not rounded: 0.5 * 255 = 127.5 gives 127, and 0.999 * 255 = 254.745
    // gives 254.
    const Case cases[] = {
        {1.0f, 255},
        {0.5f, 127},
        {0.999f, 254},
        {0.0f, 0},
        {-0.0f, 0},
        {1.5f, 126},   // 382 & 0xFF: no clamping
        {-0.5f, 129},  // -127 & 0xFF
        // Beyond the 32-bit range the integer saturates first.
        {1e10f, 255},
        {kInf, 255},
        {-1e10f, 0},
        {-kInf, 0},
        {kNaN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorByteFromFloat(c.in), c.out) << c.in;
    }
}

TEST(ColorTest, Color4FToBytes) {
    const Color4B b(Color4F(1.0f, 0.5f, 0.999f, 0.0f));
    EXPECT_EQ(b, Color4B(255, 127, 254, 0));
    EXPECT_EQ(Color3B(Color4F(1.0f, 0.5f, 0.999f, 0.0f)), Color3B(255, 127, 254));
    // The alpha of 2.0 scales to 510, or 0x1FE, whose low byte is 254.
    EXPECT_EQ(Color4B(Color4F(kNaN, kInf, -kInf, 2.0f)), Color4B(0, 255, 0, 254));
}

TEST(ColorTest, ConversionsBetweenColourTypes) {
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    EXPECT_EQ(Color4B(Color3B(1, 2, 3), 4), Color4B(1, 2, 3, 4));
    // Without an explicit alpha the colour is opaque, unlike a default-constructed Color4B, whose
    // alpha is 0.
    EXPECT_EQ(Color4B(Color3B(1, 2, 3)).a, 255);
    const Color4F f(Color3B(255, 0, 51), 0.25f);
    // The alpha argument is already a float and is stored unscaled, while the three bytes are
    // divided by 255.
    EXPECT_EQ(f, Color4F(1.0f, 0.0f, 51 / 255.0f, 0.25f));
    EXPECT_EQ(Color4F(Color4B(255, 0, 51, 255)), Color4F(1.0f, 0.0f, 51 / 255.0f, 1.0f));
}

TEST(ColorTest, DefaultsAreTransparentBlack) {
    EXPECT_EQ(Color3B(), Color3B(0, 0, 0));
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    EXPECT_EQ(Color4F(), Color4F(0, 0, 0, 0));
}

TEST(ColorTest, MixedComparisons) {
    // 255 / 255 is exactly 1.
    EXPECT_TRUE(Color4F::WHITE == Color4B::WHITE);
    EXPECT_TRUE(Color4B::WHITE == Color4F::WHITE);
    EXPECT_TRUE(Color4F(Color4B(255, 255, 255, 255)) == Color4B::WHITE);
    // Float gray is 0.65, not 166 / 255; as bytes it is 165.
    EXPECT_FALSE(Color4F::GRAY == Color4B::GRAY);
    EXPECT_TRUE(Color4F::GRAY != Color4B::GRAY);
    EXPECT_FALSE(Color4B::GRAY == Color4F::GRAY);
    EXPECT_TRUE(Color4B::GRAY != Color4F::GRAY);
    // With the byte colour on the left, the float side is converted to bytes: 0.65 * 255 = 165.75
    // becomes 165. A compare in floats would fail here, since 165 / 255 is about 0.647.
    EXPECT_TRUE(Color4B(165, 165, 165, 255) == Color4F::GRAY);
    EXPECT_TRUE(Color4B(1, 2, 3, 4) != Color4B(1, 2, 3, 5));
    EXPECT_FALSE(Color3B(1, 2, 3) == Color3B(1, 2, 4));
}

TEST(ColorTest, NamedColours) {
    struct Case {
        const char* name;
        Color3B c3;
        Color4B c4;
        Color4F cf;
        Color3B e3;
        Color4B e4;
        Color4F ef;
    };
    // Byte and float constants are spelled out separately because one cannot be derived from the
    // other in each row: ORANGE pairs 127 with 0.5, though 127 / 255 is about 0.498.
    const Case cases[] = {
        {"WHITE",
         Color3B::WHITE,
         Color4B::WHITE,
         Color4F::WHITE,
         {255, 255, 255},
         {255, 255, 255, 255},
         {1, 1, 1, 1}},
        {"YELLOW",
         Color3B::YELLOW,
         Color4B::YELLOW,
         Color4F::YELLOW,
         {255, 255, 0},
         {255, 255, 0, 255},
         {1, 1, 0, 1}},
        {"GREEN",
         Color3B::GREEN,
         Color4B::GREEN,
         Color4F::GREEN,
         {0, 255, 0},
         {0, 255, 0, 255},
         {0, 1, 0, 1}},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, {0, 0, 255}, {0, 0, 255, 255}, {0, 0, 1, 1}},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, {255, 0, 0}, {255, 0, 0, 255}, {1, 0, 0, 1}},
        {"MAGENTA",
         Color3B::MAGENTA,
         Color4B::MAGENTA,
         Color4F::MAGENTA,
         {255, 0, 255},
         {255, 0, 255, 255},
         {1, 0, 1, 1}},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, {0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0, 1}},
        {"ORANGE",
         Color3B::ORANGE,
         Color4B::ORANGE,
         Color4F::ORANGE,
         {255, 127, 0},
         {255, 127, 0, 255},
         {1, 0.5f, 0, 1}},
        {"GRAY",
         Color3B::GRAY,
         Color4B::GRAY,
         Color4F::GRAY,
         {166, 166, 166},
         {166, 166, 166, 255},
         {0.649999976f, 0.649999976f, 0.649999976f, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.c3, c.e3) << c.name;
        EXPECT_EQ(c.c4, c.e4) << c.name;
        EXPECT_EQ(c.cf, c.ef) << c.name;
    }
}

TEST(ColorTest, BlendFuncConstants) {
    // The parentheses around the braced value keep its comma from splitting the macro arguments.
    EXPECT_EQ(BlendFunc::DISABLE, (BlendFunc{1u, 0u}));
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, (BlendFunc{1u, 0x303u}));
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, (BlendFunc{0x302u, 0x303u}));
    EXPECT_EQ(BlendFunc::ADDITIVE, (BlendFunc{0x302u, 1u}));
    EXPECT_NE(BlendFunc::DISABLE, BlendFunc::ADDITIVE);
}

}  // namespace
}  // namespace lark
