// The text forms of sprite-sheet entries: which brace strings are
// well-formed, how integer lists split, and the pixel-format names.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "lark/scene/SpriteSheetReader.h"
#include "lark/scene/SpriteSheetText.h"

namespace lark {
namespace {

// Runs tables of strings through the spriteSheet text helpers and compares each result with the
// expected one. Two helpers only judge: isBracedNumbers and isNumber say whether the whole text is
// well-formed. The other two always give a value: integerList turns unreadable entries into 0, and
// pixelFormatForName answers NONE for a name it does not know.
TEST(SpriteSheetTextTest, BracedNumbersAreCheckedBeforeTheyAreRead) {
    const struct {
        const char* text;
        // The nesting must match too: 1 expects {x,y}, 2 expects {{x,y},{x,y}}, and either text
        // fails with the other count.
        int pairs;
        bool wellFormed;
    } cases[] = {
        {"{1,2}", 1, true},
        {" { -1.5 , +2e3 } ", 1, true},
        {"{.5,5.}", 1, true},
        {"{{2,4},{30,40}}", 2, true},
        {"{ {2, 4} , {30 ,40} }", 2, true},
        {"{1,2}", 2, false},
        {"{{2,4},{30,40}}", 1, false},
        {"", 1, false},
        {"{}", 1, false},
        {"{1}", 1, false},
        {"{1,2,3}", 1, false},
        {"{1;2}", 1, false},
        {"{a,b}", 1, false},
        {"{nan,1}", 1, false},
        {"{1e,1}", 1, false},
        {"{-,1}", 1, false},
        {"{1,2}x", 1, false},
        {"x{1,2}", 1, false},
        {"{1,2", 1, false},
        {"{{1,2},{3}}", 2, false},
        {"{{1,2}{3,4}}", 2, false},
        {"{{1,2},{3,4}", 2, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spriteSheet::isBracedNumbers(c.text, c.pairs), c.wellFormed) << '"' << c.text << '"';
    }
}

TEST(SpriteSheetTextTest, NumbersInText) {
    // Outer spaces, a sign, an exponent and a missing digit run on one side of the point are all
    // accepted.
    for (const char* number : {"0", " -12 ", "+3.5", ".5", "5.", "1e-3", "2E+10"}) {
        EXPECT_TRUE(spriteSheet::isNumber(number)) << number;
    }
    // "nan" and "inf" are refused, although strtof would read them.
    for (const char* text : {"", " ", "wide", "1x", "nan", "inf", "1e", ".", "--1", "1 2"}) {
        EXPECT_FALSE(spriteSheet::isNumber(text)) << text;
    }
}

TEST(SpriteSheetTextTest, IntegerListsHaveOneMoreEntryThanSpaces) {
    using List = std::vector<int>;
    EXPECT_EQ(spriteSheet::integerList("0 0 10 0 10 10"), (List{0, 0, 10, 0, 10, 10}));
    EXPECT_EQ(spriteSheet::integerList(""), (List{0}));
    // Two spaces make three entries, and the empty one between them reads as 0.
    EXPECT_EQ(spriteSheet::integerList("1  2"), (List{1, 0, 2}));
    // Three spaces, four entries: "x" has no digits and gives 0, "7y" keeps its leading 7, and the
    // trailing space adds a last 0.
    EXPECT_EQ(spriteSheet::integerList("-3 x 7y "), (List{-3, 0, 7, 0}));
    // Values beyond the range of int are clamped to its limits, not wrapped.
    EXPECT_EQ(spriteSheet::integerList("99999999999 -99999999999"), (List{INT_MAX, INT_MIN}));
}

TEST(SpriteSheetTextTest, PixelFormatNames) {
    const struct {
        const char* name;
        PixelFormat format;
    } cases[] = {
        {"RGBA8888", PixelFormat::RGBA8888}, {"RGB888", PixelFormat::RGB888},
        {"RGB565", PixelFormat::RGB565},     {"A8", PixelFormat::A8},
        {"ALPHA", PixelFormat::A8},          {"I8", PixelFormat::I8},
        {"AI88", PixelFormat::AI88},         {"ALPHA_INTENSITY", PixelFormat::AI88},
        {"RGBA4444", PixelFormat::RGBA4444}, {"RGB5A1", PixelFormat::RGB5A1},
        {"RGBA5551", PixelFormat::RGB5A1},   {"rgba4444", PixelFormat::NONE},
        {"PVRTC4", PixelFormat::NONE},       {"", PixelFormat::NONE},
    };
    // Several names may share a format, but case matters: "rgba4444" gives NONE.
    for (const auto& c : cases) {
        EXPECT_EQ(spriteSheet::pixelFormatForName(c.name), c.format) << c.name;
    }
}

}  // namespace
}  // namespace lark
