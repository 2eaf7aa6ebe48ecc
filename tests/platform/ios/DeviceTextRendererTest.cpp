// System-font text bitmaps: sizes, alignment, shrinking, outlines, the
// limits on the bitmap's size, the bitmap charged to the thread's
// allocation allowance before it is made, and the part of a bitmap a text
// is drawn in made alone, with the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Configuration.h"
#include "lark/platform/ios/Device.h"
#include "tests/support/ChargedHeap.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// DejaVu Sans at 20 points: "Hello" advances (1540 + 1260 + 569 + 569 +
// 1253) / 2048 x 20 = 50.7 and a line is 2384 / 2048 x 20 = 23.28 high;
// a measure is rounded up as a whole.
constexpr int kHelloWidth = 51;
// One line's 23.28 rounded up. Only a one-line height may be taken from this constant; use
// linesHigh() for more.
constexpr int kLineHeight = 24;

// Rounds once, after multiplying, as the renderer's measure does. Three lines are 69.84, so 70
// pixels, where three times kLineHeight would give 72; two lines are 46.56, so 47.
int linesHigh(int lines) {
    return static_cast<int>(std::ceil(lines * 2384.0 / 2048.0 * 20.0));
}

// Bounds of the pixels that are not fully transparent, all inclusive. The limits start inverted so
// that the first pixel found sets all four; a blank bitmap leaves them so, which is why tests
// check any() before trusting a bound or a centre.
struct Ink {
    int minX = 1 << 30;
    int minY = 1 << 30;
    int maxX = -1;
    int maxY = -1;
    int pixels = 0;

    bool any() const { return pixels > 0; }
    // The 1 is added because maxX is itself inside the ink: columns 10 to 12 cover 10.0 to 13.0,
    // so their centre is 11.5.
    float centreX() const { return (minX + maxX + 1) / 2.0f; }
    float centreY() const { return (minY + maxY + 1) / 2.0f; }
};

// A rendered bitmap with tightly packed rows of four bytes a pixel. The sizes start at -1 and a
// refused render leaves them there, so ink() on such a bitmap runs no loop and never touches the
// null data.
struct Bitmap {
    Data data;
    int width = -1;
    int height = -1;
    bool premultiplied = false;

    Ink ink() const {
        Ink result;
        const unsigned char* bytes = data.getBytes();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The fourth byte of a pixel is its alpha. Any value above zero counts, so the
                // faint antialiased edges of a glyph are ink too.
                if (bytes[(y * width + x) * 4 + 3] != 0) {
                    result.minX = std::min(result.minX, x);
                    result.minY = std::min(result.minY, y);
                    result.maxX = std::max(result.maxX, x);
                    result.maxY = std::max(result.maxY, y);
                    ++result.pixels;
                }
            }
        }
        return result;
    }
};

// Leaves the dimensions unset, so the bitmap takes its size from the text until a test gives it a
// box.
FontDefinition dejaVu(int size) {
    FontDefinition definition;
    definition._fontName = "DejaVu Sans";
    definition._fontSize = size;
    return definition;
}

// The sizes are passed straight into the bitmap as outputs, so a test can see from the -1 they
// start with whether a refused render wrote to them.
Bitmap render(const char* text, const FontDefinition& definition,
              Device::TextAlign align = Device::TextAlign::TOP_LEFT) {
    Bitmap bitmap;
    bitmap.data = Device::getTextureDataForText(text, definition, align, bitmap.width, bitmap.height,
                                                bitmap.premultiplied);
    return bitmap;
}

class DeviceTextTest : public ::testing::Test {
protected:
    // Configuration is shared by the whole process. Without this, the 1024 pixel limit that some
    // tests install would still bind the tests run after them.
    void TearDown() override {
        Configuration::setGPUInfoSource(nullptr);
        Configuration::destroyInstance();
    }
};

TEST_F(DeviceTextTest, OneWordFitsItsRoundedUpSize) {
    const Bitmap bitmap = render("Hello", dejaVu(20));
    ASSERT_FALSE(bitmap.data.isNull());
    EXPECT_EQ(kHelloWidth, bitmap.width);
    EXPECT_EQ(kLineHeight, bitmap.height);
    // 51 x 24 x 4 = 4,896 bytes: no padding at the end of a row, which the indexing in Ink and in
    // the pixel loops relies on.
    EXPECT_EQ(int64_t{kHelloWidth} * kLineHeight * 4, bitmap.data.getSize());
    EXPECT_TRUE(bitmap.premultiplied);
    const Ink ink = bitmap.ink();
    ASSERT_TRUE(ink.any());
    // Glyphs keep a little empty space at their sides, so the ink may start up to 3 pixels in and
    // must reach at least column 47 of 51. Text cut short or pushed aside fails one of the two.
    EXPECT_LE(ink.minX, 3);
    EXPECT_GE(ink.maxX, kHelloWidth - 4);
}

TEST_F(DeviceTextTest, ColourIsPremultipliedByAlpha) {
    FontDefinition definition = dejaVu(20);
    definition._fontFillColor = Color3B(255, 0, 0);
    definition._fontAlpha = 128;
    const Bitmap bitmap = render("Hello", definition);
    ASSERT_FALSE(bitmap.data.isNull());
    const unsigned char* bytes = bitmap.data.getBytes();
    int maxAlpha = 0;
    for (int i = 0; i < bitmap.width * bitmap.height; ++i) {
        const unsigned char* pixel = bytes + i * 4;
        EXPECT_LE(pixel[0], pixel[3]);
        EXPECT_EQ(0, pixel[1]);
        EXPECT_EQ(0, pixel[2]);
        // A full red of 255 scaled by alpha is alpha itself, so the two bytes should match; one
        // step is allowed for rounding. Unscaled colour would show 255 beside every partial alpha.
        EXPECT_LE(std::abs(pixel[0] - pixel[3]), 1);
        maxAlpha = std::max<int>(maxAlpha, pixel[3]);
    }
    // Pixels wholly inside a letter reach the font's alpha exactly, and none may go beyond it.
    EXPECT_EQ(128, maxAlpha);
}

TEST_F(DeviceTextTest, GivenDimensionsSizeTheBitmapAndAlignmentPlacesTheText) {
    struct AlignCase {
        Device::TextAlign align;
        float centreX;
        float centreY;
    };
    // Centres of the measured text block when it touches an edge of the 200 x 100 box: 25.5 and
    // 174.5 across, 12 and 88 down.
    const float left = kHelloWidth / 2.0f;
    const float right = 200.0f - kHelloWidth / 2.0f;
    const float top = kLineHeight / 2.0f;
    const float bottom = 100.0f - kLineHeight / 2.0f;
    const AlignCase cases[] = {
        {Device::TextAlign::CENTER, 100.0f, 50.0f},       {Device::TextAlign::TOP_LEFT, left, top},
        {Device::TextAlign::BOTTOM_RIGHT, right, bottom}, {Device::TextAlign::TOP, 100.0f, top},
        {Device::TextAlign::LEFT, left, 50.0f},           {Device::TextAlign::BOTTOM, 100.0f, bottom},
    };
    FontDefinition definition = dejaVu(20);
    definition._dimensions = Size(200.0f, 100.0f);
    for (const AlignCase& c : cases) {
        const Bitmap bitmap = render("Hello", definition, c.align);
        ASSERT_EQ(200, bitmap.width);
        ASSERT_EQ(100, bitmap.height);
        const Ink ink = bitmap.ink();
        ASSERT_TRUE(ink.any());
        // The ink is compared with the centre of the measured block, which is larger than the ink.
        // The slack is wider downwards because "Hello" has no descenders, so its ink sits above
        // the middle of its line.
        EXPECT_NEAR(c.centreX, ink.centreX(), 4.0f) << static_cast<int>(c.align);
        EXPECT_NEAR(c.centreY, ink.centreY(), 6.0f) << static_cast<int>(c.align);
    }
}

TEST_F(DeviceTextTest, WordsWrapInsideTheWidth) {
    FontDefinition definition = dejaVu(20);
    // A zero height leaves the height to the text while the width stays fixed. One word is 51 wide
    // and two are over 100, so at 80 each word gets its own line.
    definition._dimensions = Size(80.0f, 0.0f);
    const Bitmap wrapped = render("Hello Hello Hello", definition);
    EXPECT_EQ(80, wrapped.width);
    EXPECT_EQ(linesHigh(3), wrapped.height);

    // Clamping without wrapping measures one unbounded line.
    definition._overflow = 1;
    definition._enableWrap = false;
    const Bitmap oneLine = render("Hello Hello Hello", definition);
    // The bitmap keeps the width of its box although the three words need more than 150 points;
    // what runs past the edge is cut off.
    EXPECT_EQ(80, oneLine.width);
    EXPECT_EQ(kLineHeight, oneLine.height);

    // Line feeds always break.
    const Bitmap twoLines = render("Hello\nHello", dejaVu(20));
    // The width is that of the widest line, not the sum of both.
    EXPECT_EQ(kHelloWidth, twoLines.width);
    EXPECT_EQ(linesHigh(2), twoLines.height);
}

TEST_F(DeviceTextTest, ShrinkLowersTheFontUntilTheTextFits) {
    FontDefinition definition = dejaVu(40);
    // A single line at 40 points is already 46.56 high, more than twice the box, so the text can
    // only fit at a much smaller size.
    definition._dimensions = Size(100.0f, 20.0f);
    definition._overflow = 2;
    const Bitmap bitmap = render("A rather long text to fit", definition, Device::TextAlign::TOP_LEFT);
    ASSERT_FALSE(bitmap.data.isNull());
    EXPECT_EQ(100, bitmap.width);
    EXPECT_EQ(20, bitmap.height);
    const Ink shrunk = bitmap.ink();
    // Needed for the comparison at the end: a blank bitmap has no ink pixels and would pass as
    // very small glyphs.
    ASSERT_TRUE(shrunk.any());

    // The same text unshrunk runs over many lines.
    definition._overflow = 0;
    definition._dimensions = Size(100.0f, 0.0f);
    const Bitmap unshrunk = render("A rather long text to fit", definition);
    // Two lines at 40 points are 94 pixels high, so passing 100 takes at least three.
    EXPECT_GT(unshrunk.height, 100);
    // Shrunk glyphs are far smaller: less ink.
    EXPECT_LT(shrunk.pixels, unshrunk.ink().pixels / 4);
}

TEST_F(DeviceTextTest, ShrinkWithoutDimensionsKeepsTheFontSize) {
    FontDefinition definition = dejaVu(20);
    definition._overflow = 2;
    const Bitmap bitmap = render("Hello", definition);
    // The fitted size is used as measured, not rounded up.
    EXPECT_EQ(kHelloWidth - 1, bitmap.width);
    // The measures 50.7 and 23.28 become 50 and 23 here, where the plain path gives 51 and 24.
    // Code that compares the two modes must expect this one pixel difference.
    EXPECT_EQ(kLineHeight - 1, bitmap.height);
}

TEST_F(DeviceTextTest, StrokeWidensTheInk) {
    FontDefinition definition = dejaVu(20);
    // Both renders share one box and one alignment, so their ink bounds are in the same
    // coordinates and can be compared directly.
    definition._dimensions = Size(100.0f, 40.0f);
    const Ink plain = render("Hello", definition, Device::TextAlign::CENTER).ink();

    definition._strokeEnabled = true;
    definition._strokeSize = 4.0f;
    definition._strokeColor = Color3B(0, 0, 255);
    const Bitmap stroked = render("Hello", definition, Device::TextAlign::CENTER);
    const Ink outlined = stroked.ink();
    EXPECT_LT(outlined.minX, plain.minX);
    EXPECT_GT(outlined.maxX, plain.maxX);
    EXPECT_GT(outlined.pixels, plain.pixels);

    // Blue outline around a white fill.
    bool blueOnly = false;
    const unsigned char* bytes = stroked.data.getBytes();
    for (int x = 0; x < stroked.width && !blueOnly; ++x) {
        // Row 20 is the middle of the 40 pixel high bitmap and so crosses the centred letters. The
        // pixel looked for is opaque, full blue and without red: the white fill has red, and so
        // has any blend of fill and outline.
        const unsigned char* pixel = bytes + (20 * stroked.width + x) * 4;
        blueOnly = pixel[3] == 255 && pixel[2] == 255 && pixel[0] == 0;
    }
    EXPECT_TRUE(blueOnly);
}

TEST_F(DeviceTextTest, UnknownFontFallsBackToTheSystemFont) {
    FontDefinition definition = dejaVu(20);
    const Bitmap named = render("Hello", definition);
    definition._fontName = "fonts/NoSuchFontAnywhere.ttf";
    const Bitmap fallback = render("Hello", definition);
    ASSERT_FALSE(fallback.data.isNull());
    // Sizes alone are compared: the fallback has to measure "Hello" as DejaVu Sans does, at the
    // same font size.
    EXPECT_EQ(named.width, fallback.width);
    EXPECT_EQ(named.height, fallback.height);
}

TEST_F(DeviceTextTest, FailuresLeaveTheOutputsAlone) {
    struct FailCase {
        const char* text;
        float width;
        float height;
        int fontSize;
    };
    // In order: no text, empty text, bytes that are not UTF-8, a font size of zero, and text of
    // blanks alone. Of the two oversized boxes, the first has sides that fit an int but an area
    // that does not, and the second has a width of 3e9 that is already past the largest 32-bit
    // int.
    const FailCase cases[] = {
        {nullptr, 0.0f, 0.0f, 20},
        {"", 0.0f, 0.0f, 20},
        {"\xff\xfe", 0.0f, 0.0f, 20},
        {"Hello", 0.0f, 0.0f, 0},
        {"   ", 0.0f, 0.0f, 20},
        // Far beyond any texture: refused, not allocated.
        {"Hello", 1e9f, 1e9f, 20},
        {"Hello", 3e9f, 10.0f, 20},
    };
    for (const FailCase& c : cases) {
        FontDefinition definition = dejaVu(c.fontSize);
        definition._dimensions = Size(c.width, c.height);
        // Two odd values that differ from each other, from zero and from -1, so that a reset, a
        // swap or a partly written result shows. The flag starts false because a successful render
        // sets it to true.
        int width = -7;
        int height = -8;
        bool premultiplied = false;
        const Data data = Device::getTextureDataForText(c.text, definition, Device::TextAlign::CENTER, width,
                                                        height, premultiplied);
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(-7, width);
        EXPECT_EQ(-8, height);
        EXPECT_FALSE(premultiplied);
    }
}

TEST_F(DeviceTextTest, BitmapsAreCappedAtTheMaximumTextureSize) {
    // The source only supplies the figures; gatherGPUInfo() is what reads them into the
    // Configuration. The assertion that follows makes sure the limit holds before the renders
    // depend on it.
    Configuration::setGPUInfoSource([]() {
        GPUDriverInfo info;
        info.maxTextureSize = 1024;
        return info;
    });
    Configuration::getInstance()->gatherGPUInfo();
    ASSERT_EQ(1024, Configuration::getInstance()->getMaxTextureSize());

    FontDefinition definition = dejaVu(20);
    definition._dimensions = Size(1024.0f, 30.0f);
    // The limit itself is still allowed: 1024 renders and 1025 is refused. The last case has a
    // narrow width, so the height must be checked on its own.
    EXPECT_EQ(1024, render("Hello", definition).width);
    definition._dimensions = Size(1025.0f, 30.0f);
    EXPECT_TRUE(render("Hello", definition).data.isNull());
    definition._dimensions = Size(30.0f, 2000.0f);
    EXPECT_TRUE(render("Hello", definition).data.isNull());
}

TEST_F(DeviceTextTest, TheBitmapIsChargedBeforeItIsMade) {
    FontDefinition definition = dejaVu(20);
    definition._dimensions = Size(300.0f, 200.0f);
    test::RecordingAllowance allowance;
    {
        // The allowance applies to this thread while the scope lives, so the scope needs a name:
        // an unnamed one would end at its semicolon, before the render.
        const AllocationAllowance::Scope scope(allowance);
        EXPECT_EQ(300, render("Hello", definition).width);
    }
    EXPECT_EQ(allowance.charged(), 300 * 200 * 4);
    // A single entry shows that the bitmap is charged once, 240,000 bytes as a whole, and that
    // nothing else is charged beside it.
    EXPECT_EQ(allowance.whats(), std::vector<std::string>{"a text bitmap"});
}

TEST_F(DeviceTextTest, ABitmapTheAllowanceRefusesIsNeverMade) {
    // A text area of 4,000 x 4,000 points is a 64 MB bitmap: refused, it
    // draws nothing, allocates nothing of that size and says nothing (the
    // allowance did).
    FontDefinition definition = dejaVu(20);
    definition._dimensions = Size(4000.0f, 4000.0f);
    // 1 MiB, far below the 64,000,000 bytes the bitmap would take. The log and heap recorders are
    // set up before the render so that they cover all of it.
    test::RecordingAllowance allowance(1 << 20);
    test::LogCapture log;
    test::HeapPeak peak;
    {
        const AllocationAllowance::Scope scope(allowance);
        const Bitmap bitmap = render("x", definition);
        EXPECT_TRUE(bitmap.data.isNull());
        EXPECT_EQ(bitmap.width, -1);
    }
    // The peak is checked rather than what is left at the end, because a bitmap made first and
    // freed on refusal would leave no other trace.
    EXPECT_LT(peak.bytes(), 1 << 20);
    EXPECT_TRUE(allowance.refused());
    EXPECT_TRUE(log.lines().empty());
}

// The drawn part of a text's bitmap: where gives its place and size within the whole bitmap and
// the whole bitmap's size, while bitmap holds the part's pixels alone.
struct Part {
    Device::TextDrawnPart where;
    Bitmap bitmap;
};

Part renderPart(const char* text, const FontDefinition& definition, Device::TextAlign align) {
    Part part;
    part.bitmap.data = Device::getTextureDataForTextDrawnPart(text, definition, align, part.where,
                                                              part.bitmap.premultiplied);
    // Copied so that ink() steps through the data by the part's own row length, not the whole
    // bitmap's. The bounds it returns therefore count from the part's corner.
    part.bitmap.width = part.where.width;
    part.bitmap.height = part.where.height;
    return part;
}

TEST_F(DeviceTextTest, TheDrawnPartHoldsTheWholeBitmapsPixelsAndNothingLiesOutsideIt) {
    struct PartCase {
        const char* name;
        const char* text;
        Size box;
        Device::TextAlign align;
        int overflow;
        float stroke;
    };
    // The odd box sizes matter: centring in 301 or 121 pixels can land on half a pixel, and both
    // ways of drawing must round it alike. The clamped cases have text larger than the box, so the
    // part must be cut at the bitmap's edges.
    const PartCase cases[] = {
        {"a letter centred in a box", "g", Size(300.0f, 200.0f), Device::TextAlign::CENTER, 0, 0.0f},
        {"top left", "g", Size(300.0f, 200.0f), Device::TextAlign::TOP_LEFT, 0, 0.0f},
        {"bottom right", "Wg", Size(301.0f, 199.0f), Device::TextAlign::BOTTOM_RIGHT, 0, 0.0f},
        {"top, centred across", "Wg", Size(301.0f, 120.0f), Device::TextAlign::TOP, 0, 0.0f},
        {"left, centred down", "Wg", Size(90.0f, 121.0f), Device::TextAlign::LEFT, 0, 0.0f},
        {"outlined", "Hello", Size(200.0f, 100.0f), Device::TextAlign::CENTER, 0, 3.0f},
        {"wrapped lines", "Hello Hello Hello\nHello", Size(90.0f, 200.0f), Device::TextAlign::BOTTOM, 0,
         0.0f},
        {"shrunk", "A rather long text to fit", Size(100.0f, 20.0f), Device::TextAlign::CENTER, 2, 0.0f},
        {"clamped wider than its box", "Hello Hello Hello", Size(60.0f, 30.0f), Device::TextAlign::RIGHT, 1,
         0.0f},
        {"taller than its box", "Hello\nHello\nHello", Size(60.0f, 10.0f), Device::TextAlign::CENTER, 1,
         0.0f},
        {"no box", "Hello", Size::ZERO, Device::TextAlign::TOP_LEFT, 0, 0.0f},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.name);
        FontDefinition definition = dejaVu(20);
        definition._dimensions = c.box;
        definition._overflow = c.overflow;
        // Wrapping is off for the clamped cases alone; wrapped, "Hello Hello Hello" would break
        // into lines and no longer run past its 60 point box.
        definition._enableWrap = c.overflow != 1;
        if (c.stroke > 0.0f) {
            definition._strokeEnabled = true;
            definition._strokeSize = c.stroke;
            definition._strokeColor = Color3B(0, 0, 255);
        }
        const Bitmap whole = render(c.text, definition, c.align);
        const Part part = renderPart(c.text, definition, c.align);
        ASSERT_FALSE(whole.data.isNull());
        ASSERT_FALSE(part.bitmap.data.isNull());
        EXPECT_TRUE(part.bitmap.premultiplied);
        ASSERT_EQ(part.where.bitmapWidth, whole.width);
        ASSERT_EQ(part.where.bitmapHeight, whole.height);
        // These bounds are asserted, not just expected, because the pixel loop below relies on the
        // part lying within the whole bitmap.
        ASSERT_GE(part.where.x, 0);
        ASSERT_GE(part.where.y, 0);
        ASSERT_LE(part.where.x + part.where.width, whole.width);
        ASSERT_LE(part.where.y + part.where.height, whole.height);
        ASSERT_EQ(part.bitmap.data.getSize(), int64_t{4} * part.where.width * part.where.height);
        Device::TextDrawnPart measured;
        // The measuring call has to agree with the render, since a caller may lay out a text from
        // it before any pixels exist.
        ASSERT_TRUE(Device::getTextureSizeForTextDrawnPart(c.text, definition, c.align, measured));
        EXPECT_EQ(measured.x, part.where.x);
        EXPECT_EQ(measured.width, part.where.width);
        EXPECT_EQ(measured.height, part.where.height);

        // Mismatches are counted and checked once after the loops, so a failure gives one number
        // instead of a message for each of up to 60,000 pixels.
        int different = 0;
        int inkOutside = 0;
        for (int y = 0; y < whole.height; ++y) {
            for (int x = 0; x < whole.width; ++x) {
                const unsigned char* pixel = whole.data.getBytes() + (int64_t{y} * whole.width + x) * 4;
                // The same pixel counted from the part's corner: with a part starting at column
                // 140, column 145 of the whole bitmap is column 5 of the part.
                const int px = x - part.where.x;
                const int py = y - part.where.y;
                if (px < 0 || py < 0 || px >= part.where.width || py >= part.where.height) {
                    // The bitwise ors bind tighter than the conditional, so a pixel with any
                    // nonzero byte adds exactly 1. Colour left under a zero alpha counts as well.
                    inkOutside += pixel[0] | pixel[1] | pixel[2] | pixel[3] ? 1 : 0;
                    continue;
                }
                const unsigned char* drawn =
                    part.bitmap.data.getBytes() + (int64_t{py} * part.where.width + px) * 4;
                different += std::equal(pixel, pixel + 4, drawn) ? 0 : 1;
            }
        }
        EXPECT_EQ(different, 0);
        EXPECT_EQ(inkOutside, 0);
        const Ink ink = whole.ink();
        // Without ink, two blank bitmaps would match and the test would prove nothing.
        ASSERT_TRUE(ink.any());
        EXPECT_LE(part.where.x, ink.minX);
        // The part's right edge is the first column past it while maxX is the last inked one,
        // hence strictly greater.
        EXPECT_GT(part.where.x + part.where.width, ink.maxX);
    }
}

TEST_F(DeviceTextTest, ALetterInAHugeBoxIsAPartOfTheLettersSizeChargedAsSuch) {
    // 7,680 x 5,120 points would be a 157 MB bitmap: the letter alone is
    // drawn, at the place the box's alignment gives it.
    FontDefinition definition = dejaVu(20);
    definition._dimensions = Size(7680.0f, 5120.0f);
    test::RecordingAllowance allowance;
    Part part;
    {
        const AllocationAllowance::Scope scope(allowance);
        part = renderPart("g", definition, Device::TextAlign::CENTER);
    }
    ASSERT_FALSE(part.bitmap.data.isNull());
    EXPECT_LE(part.where.width, 16);
    EXPECT_LE(part.where.height, kLineHeight + 2);
    EXPECT_EQ(part.where.bitmapWidth, 7680);
    EXPECT_EQ(part.where.bitmapHeight, 5120);
    // The part's place plus half its size must be the middle of the box, 7680 / 2 and 5120 / 2;
    // the slack covers rounding and uneven space around the glyph.
    EXPECT_NEAR(part.where.x + part.where.width / 2.0f, 3840.0f, 2.0f);
    EXPECT_NEAR(part.where.y + part.where.height / 2.0f, 2560.0f, 2.0f);
    EXPECT_TRUE(part.bitmap.ink().any());
    // With the limits above, at most 16 x 26 x 4 = 1,664 bytes, whatever the size of the box.
    EXPECT_EQ(allowance.charged(), int64_t{4} * part.where.width * part.where.height);

    // A box past the largest texture still has a part that fits one; its
    // whole bitmap is refused.
    Configuration::setGPUInfoSource([]() {
        GPUDriverInfo info;
        info.maxTextureSize = 1024;
        return info;
    });
    Configuration::getInstance()->gatherGPUInfo();
    // One text and one box under one limit: the whole bitmap would be 7680 wide against 1024
    // allowed, while the part is measured by its own size.
    EXPECT_TRUE(render("g", definition, Device::TextAlign::CENTER).data.isNull());
    EXPECT_FALSE(renderPart("g", definition, Device::TextAlign::CENTER).bitmap.data.isNull());
}

}  // namespace
}  // namespace lark
