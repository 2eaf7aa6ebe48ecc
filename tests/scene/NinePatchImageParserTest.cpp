// Cap insets from the marker border of nine-patch images and frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/LogForwarder.h"
#include "lark/platform/Image.h"
#include "lark/scene/Director.h"
#include "lark/scene/NinePatchImageParser.h"

namespace lark {
namespace {

using Bytes = std::vector<unsigned char>;

// Sets the director's content scale for one scope. The director is shared between tests, so the
// destructor puts the scale back even when a failed ASSERT leaves the test early. It restores 1,
// not the earlier value, so these guards don't nest.
class ContentScale {
public:
    explicit ContentScale(float scale) { Director::getInstance()->setContentScaleFactor(scale); }
    ~ContentScale() { Director::getInstance()->setContentScaleFactor(1.0f); }
};

// An RGBA image, opaque grey inside, with transparent borders.
struct Canvas {
    // Zero-filled pixels have alpha 0, so a canvas starts with no markers at all.
    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * h * 4, 0) {}
    // Rows are stored top to bottom without padding, four bytes to a pixel. The coordinates must
    // lie inside the canvas, as they index the buffer directly.
    void alpha(int x, int y, unsigned char a) {
        unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
        p[0] = p[1] = p[2] = 90;
        p[3] = a;
    }
    bool into(Image& image) const {
        return image.initWithRawData(pixels.data(), ssize_t(pixels.size()), width, height, 8);
    }
    int width;
    int height;
    Bytes pixels;
};

void expectInsetRect(const Rect& actual, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(actual.origin.x, x);
    EXPECT_FLOAT_EQ(actual.origin.y, y);
    EXPECT_FLOAT_EQ(actual.size.width, w);
    EXPECT_FLOAT_EQ(actual.size.height, h);
}

// Markers: top row opaque at 3..5, left column opaque at 2..6.
Canvas markedTen() {
    Canvas canvas(10, 10);
    for (int x = 3; x <= 5; ++x) canvas.alpha(x, 0, 255);
    for (int y = 2; y <= 6; ++y) canvas.alpha(0, y, 255);
    return canvas;
}

TEST(NinePatchImageParserTest, NamesEndingInDotNinePng) {
    struct Case {
        const char* path;
        bool expected;
    };
    // The suffix alone is not a name, so ".9.png" is refused, and the comparison heeds case. The
    // suffix must also stand at the very end.
    const Case cases[] = {
        {"button.9.png", true}, {"ui/a.9.png", true},        {".9.png", false}, {"button.9.PNG", false},
        {"button.png", false},  {"button.9.png.bak", false}, {"x.9.png", true}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NinePatchImageParser::isNinePatchImage(c.path), c.expected) << c.path;
    }
}

TEST(NinePatchImageParserTest, InsetsAtContentScaleOneAndTwo) {
    Image image;
    ASSERT_TRUE(markedTen().into(image));
    // One parser serves both scales, which shows that the scale is read when the insets are
    // parsed, not when the parser is built.
    NinePatchImageParser parser(&image, Rect(0, 0, 10, 10), false);
    {
        ContentScale scale(1.0f);
        // The first marked pixel gives the origin and the run's length the size: 3..5 becomes x 3,
        // width 3, and 2..6 becomes y 2, height 5. At scale 2 each number is halved.
        expectInsetRect(parser.parseCapInset(), 3, 2, 3, 5);
    }
    {
        ContentScale scale(2.0f);
        expectInsetRect(parser.parseCapInset(), 1.5f, 1, 1.5f, 2.5f);
    }
}

TEST(NinePatchImageParserTest, RotatedFrameGivesTheSameInsets) {
    // A 12 x 8 frame (markers: top 4..8, left 1..5) stored rotated 90 degrees
    // clockwise at (3, 2) of a 20 x 20 sheet: pixel (x, y) of the frame lands
    // at (3 + 7 - y, 2 + x).
    const int frameWidth = 12;
    const int frameHeight = 8;
    Canvas frame(frameWidth, frameHeight);
    for (int x = 4; x <= 8; ++x) frame.alpha(x, 0, 255);
    for (int y = 1; y <= 5; ++y) frame.alpha(0, y, 255);
    Canvas sheet(20, 20);
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            const unsigned char* p = &frame.pixels[(size_t(y) * frameWidth + x) * 4];
            // The frame's top row ends up as the rightmost column of its area and its left column
            // as the top row, read backwards. The marker at (4, 0) goes to column 10, row 6, and
            // the one at (0, 1) to column 9, row 2.
            std::memcpy(&sheet.pixels[(size_t(2 + x) * 20 + (3 + frameHeight - 1 - y)) * 4], p, 4);
        }
    }
    Image unrotatedImage;
    ASSERT_TRUE(frame.into(unrotatedImage));
    Image sheetImage;
    ASSERT_TRUE(sheet.into(sheetImage));
    ContentScale scale(1.0f);
    const Rect unrotated =
        NinePatchImageParser(&unrotatedImage, Rect(0, 0, frameWidth, frameHeight), false).parseCapInset();
    expectInsetRect(unrotated, 4, 1, 5, 5);
    NinePatchImageParser parser;
    // The rectangle keeps the frame's upright size of 12 x 8, although the pixels take up 8 x 12
    // in the sheet. The rotated flag tells the parser to swap the sides.
    parser.setSpriteFrameInfo(&sheetImage, Rect(3, 2, frameWidth, frameHeight), true);
    expectInsetRect(parser.parseCapInset(), 4, 1, 5, 5);
}

TEST(NinePatchImageParserTest, RunRestartsWhereTheAlphaChangesAndOpenRunsEndAtZero) {
    ContentScale scale(1.0f);
    Canvas canvas(10, 10);
    // 255 at 2..3 then 128 at 4..6: the run starts anew at 4.
    for (int x = 2; x <= 3; ++x) canvas.alpha(x, 0, 255);
    for (int x = 4; x <= 6; ++x) canvas.alpha(x, 0, 128);
    // The left column turns opaque at 5 and stays so to the bottom.
    for (int y = 5; y < 10; ++y) canvas.alpha(0, y, 255);
    Image image;
    ASSERT_TRUE(canvas.into(image));
    // The second top run covers 4..6, hence x 4 and width 3. The left run opens at 5 and meets no
    // change before the edge, so its end stays 0 and the height is 0 - 5 = -5.
    expectInsetRect(NinePatchImageParser(&image, Rect(0, 0, 10, 10), false).parseCapInset(), 4, 5, 3, -5);

    Image blank;
    ASSERT_TRUE(Canvas(6, 6).into(blank));
    // With no change of alpha neither run opens, and start and end both stay 0.
    expectInsetRect(NinePatchImageParser(&blank, Rect(0, 0, 6, 6), false).parseCapInset(), 0, 0, 0, 0);
}

TEST(NinePatchImageParserTest, FramesOutsideTheImageAndNonRgbaImagesAreRefused) {
    ContentScale scale(1.0f);
    Image image;
    ASSERT_TRUE(markedTen().into(image));
    struct Case {
        const char* name;
        Rect frame;
        bool rotated;
    };
    // For rotated frames the bounds apply to the swapped sides: 4 x 11 takes up 11 x 4 pixels and
    // is too wide for a 10 x 10 image. NaN and 1e30 need refusing before they are turned into
    // pixel indices.
    const Case cases[] = {
        {"too wide", Rect(1, 0, 10, 10), false},       {"too tall", Rect(0, 1, 10, 10), false},
        {"negative origin", Rect(-1, 0, 5, 5), false}, {"rotated too wide", Rect(0, 0, 4, 11), true},
        {"rotated too tall", Rect(0, 0, 11, 4), true}, {"not a number", Rect(0, 0, NAN, 4), false},
        {"huge", Rect(0, 0, 1e30f, 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        setLogForwarder([&lines](const std::string& line) { lines.push_back(line); });
        expectInsetRect(NinePatchImageParser(&image, c.frame, c.rotated).parseCapInset(), 0, 0, 0, 0);
        // The forwarder holds a reference to lines, so it must be removed before lines goes out of
        // scope at the end of this pass.
        setLogForwarder(nullptr);
        EXPECT_EQ(lines.size(), 1u);
    }
    // A rotated frame covering the whole image is inside: its right-hand
    // column has no markers, its top row gives (3, 6) read from the far end.
    expectInsetRect(NinePatchImageParser(&image, Rect(0, 0, 10, 10), true).parseCapInset(), 0, 4, 0, 3);

    // A parser that was given no image answers with an empty rectangle.
    NinePatchImageParser none;
    expectInsetRect(none.parseCapInset(), 0, 0, 0, 0);

    // An RGB image has no marker alpha.
    Image rgb;
    const unsigned char tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3};
    ASSERT_TRUE(rgb.initWithImageData(tga, sizeof(tga)));
    // Confirms that the image really loaded without an alpha channel, so that the zero insets
    // below come from its format.
    ASSERT_EQ(rgb.getRenderFormat(), PixelFormat::RGB888);
    expectInsetRect(NinePatchImageParser(&rgb, Rect(0, 0, 1, 1), false).parseCapInset(), 0, 0, 0, 0);
}

}  // namespace
}  // namespace lark
