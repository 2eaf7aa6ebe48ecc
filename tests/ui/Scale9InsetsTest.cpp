// The cap-inset arithmetic against hand-worked cases: thirds for zero
// insets, corrections beyond the image, the move into a trimmed rect, and
// centres that come out empty rather than inverted.
#include <gtest/gtest.h>

#include <limits>

#include "lark/ui/Scale9Insets.h"

namespace lark {
namespace {

namespace s9 = ui::scale9_insets;

::testing::AssertionResult sameRect(const Rect& actual, const Rect& expected) {
    // Absorbs rounding in the arithmetic; the expected values themselves are worked by hand.
    const float tolerance = 1e-4f;
    // Both differences have to pass, and a comparison with NaN is false, so a NaN on either side
    // never counts as equal.
    auto near = [tolerance](float a, float b) { return a - b <= tolerance && b - a <= tolerance; };
    if (near(actual.origin.x, expected.origin.x) && near(actual.origin.y, expected.origin.y) &&
        near(actual.size.width, expected.size.width) && near(actual.size.height, expected.size.height)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.origin.x << ", " << actual.origin.y << ", " << actual.size.width << ", "
           << actual.size.height << "), expected (" << expected.origin.x << ", " << expected.origin.y << ", "
           << expected.size.width << ", " << expected.size.height << ")";
}

TEST(Scale9InsetsTest, NormaliseFillsInThirdsAndCorrectsWhatLiesBeyondTheImage) {
    struct Case {
        Rect given;
        Size untrimmed;
        Rect expected;
    };
    // Zero insets on 90 x 60 become the middle third, 30 x 20. An origin beyond the image, 200 of
    // 100 or 70 of 50, goes back to 0 on that axis alone. A size too large for the image shrinks
    // to 1, while an origin exactly on the far edge is kept.
    const Case cases[] = {
        {Rect::ZERO, Size(90, 60), Rect(30, 20, 30, 20)},
        {Rect(200, 10, 20, 20), Size(100, 50), Rect(0, 10, 20, 20)},
        {Rect(10, 70, 20, 20), Size(100, 50), Rect(10, 0, 20, 20)},
        {Rect(10, 10, 150, 80), Size(100, 50), Rect(10, 10, 1, 1)},
        {Rect(100, 50, 0, 0), Size(100, 50), Rect(100, 50, 0, 0)},
        {Rect::ZERO, Size::ZERO, Rect::ZERO},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameRect(s9::normalise(c.given, c.untrimmed), c.expected));
    }
}

TEST(Scale9InsetsTest, MarginsAndRectsConvertBothWays) {
    // The right margin is 90 - 30 - 30 = 30 and the bottom one 60 - 20 - 20 = 20; rectOf must undo
    // this exactly.
    const s9::Margins margins = s9::marginsOf(Rect(30, 20, 30, 20), Size(90, 60));
    EXPECT_FLOAT_EQ(margins.left, 30.0f);
    EXPECT_FLOAT_EQ(margins.top, 20.0f);
    EXPECT_FLOAT_EQ(margins.right, 30.0f);
    EXPECT_FLOAT_EQ(margins.bottom, 20.0f);
    EXPECT_TRUE(sameRect(s9::rectOf(margins, Size(90, 60)), Rect(30, 20, 30, 20)));
}

TEST(Scale9InsetsTest, TheCentreMovesIntoTheTrimmedRectAndIsNeverInverted) {
    struct Case {
        const char* what;
        Rect insets;
        Size trimmed;
        Vec2 offset;
        Rect expected;
    };
    const Size untrimmed(90, 60);
    const Size trimmed(80, 50);
    const Vec2 offset(2, -3);
    // With 7 cut off at the left and 8 at the top, the insets 30, 20 move to 23, 12. The clipped
    // case runs from -5 to 81 across and is held to 0 to 80. The case beyond starts at 81 and ends
    // up empty on the edge at 80.
    const Case cases[] = {
        {"untrimmed", Rect(30, 20, 30, 20), untrimmed, Vec2::ZERO, Rect(30, 20, 30, 20)},
        // Trim margins 5 + 2 on the left, 5 + 3 at the top.
        {"trimmed", Rect(30, 20, 30, 20), trimmed, offset, Rect(23, 12, 30, 20)},
        {"clipped to the trimmed rect", Rect(2, 2, 86, 56), trimmed, offset, Rect(0, 0, 80, 50)},
        {"beyond the trimmed rect", Rect(88, 58, 1, 1), trimmed, offset, Rect(80, 50, 0, 0)},
        {"negative size", Rect(10, 10, -5, -5), untrimmed, Vec2::ZERO, Rect(10, 10, 0, 0)},
        {"before the image", Rect(-20, -20, 10, 10), untrimmed, Vec2::ZERO, Rect(0, 0, 0, 0)},
        {"empty trimmed rect", Rect(30, 20, 30, 20), Size::ZERO, Vec2::ZERO, Rect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect centre = s9::trimmedCentre(c.insets, untrimmed, c.trimmed, c.offset);
        EXPECT_TRUE(sameRect(centre, c.expected));
        // Checked apart from sameRect, whose tolerance would let a tiny negative size pass.
        EXPECT_GE(centre.size.width, 0.0f);
        EXPECT_GE(centre.size.height, 0.0f);
    }
}

TEST(Scale9InsetsTest, TheNinePatchBorderIsOnePixelWhateverTheScale) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float scale;
        float border;
    };
    // The border is one divided by the scale, so 2 gives 0.5. Zero, negative, NaN and infinite
    // scales fall back to 1 instead of being divided by.
    for (const Case& c :
         {Case{1, 1}, Case{2, 0.5f}, Case{0, 1}, Case{-2, 1}, Case{nan, 1}, Case{infinity, 1}}) {
        EXPECT_FLOAT_EQ(s9::ninePatchBorder(c.scale), c.border) << "scale " << c.scale;
    }
    // One bad value in the origin or the size is enough to refuse a rect; a negative origin is
    // still finite.
    EXPECT_FALSE(s9::isFiniteRect(Rect(0, nan, 1, 1)));
    EXPECT_FALSE(s9::isFiniteRect(Rect(0, 0, infinity, 1)));
    EXPECT_TRUE(s9::isFiniteRect(Rect(-1, 0, 1, 1)));
}

}  // namespace
}  // namespace lark
