// What nine-slice sprites put on the screen, read back from the headless GL
// context: the nine-cell picture sliced, stretched whole, gray, a nine-patch
// file without its markers, and nothing at all after the image is dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "lark/renderer/Texture2D.h"
#include "lark/ui/Scale9Sprite.h"
#include "tests/ui/Scale9TestSupport.h"

namespace lark {
namespace {

using test::CellLayout;
using test::everyPixel;
using test::kBackdrop;
using test::kNineCellColours;
using test::kSpriteX;
using test::kSpriteY;
using test::PixelRect;
using ui::Scale9Sprite;

using Scale9SpritePixelTest = test::Scale9GLTest;

constexpr int kWide = 90;
constexpr int kHigh = 60;

// The picture sliced to 90 x 60: 10-pixel caps, the middle stretched.
const CellLayout kSliced{{kSpriteX, kSpriteX + 10, kSpriteX + kWide - 10, kSpriteX + kWide},
                         {kSpriteY, kSpriteY + 10, kSpriteY + kHigh - 10, kSpriteY + kHigh}};

// The picture stretched whole to 90 x 60: cells of 30 x 20.
const CellLayout kStretched{{kSpriteX, kSpriteX + 30, kSpriteX + 60, kSpriteX + kWide},
                            {kSpriteY, kSpriteY + 20, kSpriteY + 40, kSpriteY + kHigh}};

// The colour `layout` puts at each pixel in `colourOf`'s terms, the
// backdrop outside the sprite; pixels for which `skip` holds are not
// checked.
template <typename ColourOf, typename Skip>
::testing::AssertionResult drawnAs(const PixelRect& pixels, const CellLayout& layout, ColourOf colourOf,
                                   Skip skip) {
    return everyPixel(pixels, [&](int x, int y) -> std::optional<Color4B> {
        if (skip(x, y)) {
            return std::nullopt;
        }
        const std::optional<int> cell = layout.cellAt(x, y);
        return cell ? colourOf(*cell) : kBackdrop;
    });
}

Color4B cellColour(int cell) {
    return kNineCellColours[cell];
}

bool checkEveryPixel(int, int) {
    return false;
}

// The nine-cell picture with 10-pixel caps at 90 x 60, sampled nearest so
// that the stretched parts have no blended seams: every pixel has one
// cell's colour.
Scale9Sprite* nineCellsAt90By60(Scale9Sprite::RenderingType type) {
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(10, 10, 10, 10), test::fixturePath("ui/nine-cells.png"));
    if (sprite != nullptr) {
        sprite->getTexture()->setAliasTexParameters();
        sprite->setRenderingType(type);
        sprite->setPreferredSize(Size(kWide, kHigh));
    }
    return sprite;
}

TEST_F(Scale9SpritePixelTest, SlicedTo90By60TheCornersStay10By10InTheirColours) {
    startDrawing();
    Scale9Sprite* sprite = nineCellsAt90By60(Scale9Sprite::RenderingType::SLICE);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(drawnAs(draw(sprite), kSliced, cellColour, checkEveryPixel));
}

TEST_F(Scale9SpritePixelTest, SimpleModeStretchesTheWholePicture) {
    startDrawing();
    Scale9Sprite* sprite = nineCellsAt90By60(Scale9Sprite::RenderingType::SIMPLE);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(drawnAs(draw(sprite), kStretched, cellColour, checkEveryPixel));

    // Back to sliced, the insets kept while simple apply again.
    sprite->setRenderingType(Scale9Sprite::RenderingType::SLICE);
    EXPECT_TRUE(drawnAs(draw(sprite), kSliced, cellColour, checkEveryPixel));
}

// The gray program's luminance of each cell (Rec. 709 weights).
Color4B grayOf(int cell) {
    const Color4B& c = kNineCellColours[cell];
    const double luminance = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    const auto gray = static_cast<uint8_t>(std::lround(luminance));
    return Color4B(gray, gray, gray, 255);
}

TEST_F(Scale9SpritePixelTest, GrayStateDrawsTheShadersLuminanceAndSurvivesANewImage) {
    startDrawing();
    Scale9Sprite* sprite = nineCellsAt90By60(Scale9Sprite::RenderingType::SLICE);
    ASSERT_NE(sprite, nullptr);
    sprite->setState(Scale9Sprite::State::GRAY);
    auto grayWithin = [](const PixelRect& pixels) {
        // mediump arithmetic: a step or two either way.
        return everyPixel(
            pixels,
            [](int x, int y) -> std::optional<Color4B> {
                const std::optional<int> cell = kSliced.cellAt(x, y);
                return cell ? grayOf(*cell) : kBackdrop;
            },
            2);
    };
    EXPECT_TRUE(grayWithin(draw(sprite)));

    // Loading another image hands the sprite the normal program; it stays
    // gray all the same.
    ASSERT_TRUE(sprite->initWithFile(Rect(10, 10, 10, 10), test::fixturePath("ui/nine-cells.png")));
    sprite->setPreferredSize(Size(kWide, kHigh));
    EXPECT_TRUE(grayWithin(draw(sprite)));

    sprite->setState(Scale9Sprite::State::NORMAL);
    EXPECT_TRUE(drawnAs(draw(sprite), kSliced, cellColour, checkEveryPixel));
}

// Linear sampling, as loaded textures have it: a stretched part blends with
// its neighbour for up to half a texel, scaled, next to its caps. Caps are
// drawn 1:1 and must be exact to their last row and column.
bool nearAStretchedSeam(int x, int y) {
    const int seam = 4;
    const bool besideColumnSeam = (x >= kSliced.columns[1] && x < kSliced.columns[1] + seam) ||
                                  (x >= kSliced.columns[2] - seam && x < kSliced.columns[2]);
    const bool besideRowSeam = (y >= kSliced.rows[1] && y < kSliced.rows[1] + seam) ||
                               (y >= kSliced.rows[2] - seam && y < kSliced.rows[2]);
    return besideColumnSeam || besideRowSeam;
}

TEST_F(Scale9SpritePixelTest, ANinePatchFileNeverShowsItsMarkers) {
    startDrawing();
    Scale9Sprite* sprite = Scale9Sprite::create(test::fixturePath("ui/nine-cells.9.png"));
    ASSERT_NE(sprite, nullptr);
    // The markers cover the middle cells: the insets the file stores.
    const Rect insets = sprite->getCapInsets();
    EXPECT_FLOAT_EQ(insets.origin.x, 10.0f);
    EXPECT_FLOAT_EQ(insets.origin.y, 10.0f);
    EXPECT_FLOAT_EQ(insets.size.width, 10.0f);
    EXPECT_FLOAT_EQ(insets.size.height, 10.0f);
    EXPECT_TRUE(sprite->getOriginalSize().equals(Size(30, 30)));

    // At its own size: the picture, every pixel, nothing of the border.
    const CellLayout natural{{kSpriteX, kSpriteX + 10, kSpriteX + 20, kSpriteX + 30},
                             {kSpriteY, kSpriteY + 10, kSpriteY + 20, kSpriteY + 30}};
    EXPECT_TRUE(drawnAs(draw(sprite), natural, cellColour, checkEveryPixel));

    sprite->setPreferredSize(Size(kWide, kHigh));
    EXPECT_TRUE(drawnAs(draw(sprite), kSliced, cellColour, nearAStretchedSeam));
}

TEST_F(Scale9SpritePixelTest, AResetSpriteDrawsNothingAtAnySize) {
    for (const auto type : {Scale9Sprite::RenderingType::SLICE, Scale9Sprite::RenderingType::SIMPLE}) {
        SCOPED_TRACE(static_cast<int>(type));
        startDrawing();
        Scale9Sprite* sprite = nineCellsAt90By60(type);
        ASSERT_NE(sprite, nullptr);
        sprite->resetRender();
        // A widget fits its renderer to itself after the reset.
        sprite->setPreferredSize(Size(kWide, kHigh));
        const CellLayout nothing{{0, 0, 0, 0}, {0, 0, 0, 0}};
        EXPECT_TRUE(drawnAs(draw(sprite), nothing, cellColour, checkEveryPixel));

        // Loading again draws again.
        ASSERT_TRUE(sprite->initWithFile(Rect(10, 10, 10, 10), test::fixturePath("ui/nine-cells.png")));
        sprite->getTexture()->setAliasTexParameters();
        sprite->setPreferredSize(Size(kWide, kHigh));
        EXPECT_TRUE(drawnAs(draw(sprite), type == Scale9Sprite::RenderingType::SLICE ? kSliced : kStretched,
                            cellColour, checkEveryPixel));
    }
}

}  // namespace
}  // namespace lark
