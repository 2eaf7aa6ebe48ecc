// The image view and the progress bar: the cap-inset rule, nine-slice and
// the size they keep, the plain bar cutting its image to the percent and
// stretching the cut, growing from the right (mirrored when plain, not when
// nine-sliced), the nine-sliced width, clones that show what the model
// shows, and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lark/ui/Button.h"
#include "lark/ui/ImageView.h"
#include "lark/ui/LoadingBar.h"
#include "lark/ui/Scale9Sprite.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/ControlTestSupport.h"

namespace lark {
namespace {

using ui::ImageView;
using ui::LoadingBar;

// Drives image views and loading bars through their setters, then judges them either by reading
// getters and renderer state or by drawing them and comparing pixels. plainBar fixes the geometry
// that the pixel expectations are worked out from: the bar covers columns 10 to 109 and rows 10 to
// 29. coveredColumns reduces one drawn row to column numbers, which the tests compare with the
// ends that the percent and the direction should give. A test that draws calls startDrawing before
// its first draw, and a renderer size that depends on the percent is read only after a visit.
class ImageViewLoadingBarTest : public test::ControlGLTest {
protected:
    // A plain bar of the fixture bar image, 100 x 20, its lower left corner
    // at (10, 10).
    LoadingBar* plainBar(float percent) {
        LoadingBar* bar = LoadingBar::create(test::controlImage("bar"), percent);
        // Must be off for the 100 x 20 below to count; the bar image itself is 200 x 10, so every
        // drawn bar is scaled on both axes.
        bar->ignoreContentAdaptWithSize(false);
        bar->setContentSize(Size(100.0f, 20.0f));
        bar->setAnchorPoint(Vec2::ZERO);
        bar->setPosition(Vec2(10.0f, 10.0f));
        return bar;
    }

    // The columns of row y that the bar's image covers (not the backdrop).
    static std::vector<int> coveredColumns(const test::PixelRect& pixels, int y) {
        std::vector<int> columns;
        for (int x = 0; x < pixels.width(); ++x) {
            if (!test::sameColor(pixels.at(x, y), test::kControlBackdrop, 0)) {
                columns.push_back(x);
            }
        }
        return columns;
    }
};

TEST_F(ImageViewLoadingBarTest, CapInsetsWiderThanTheImageTakeItsMiddle) {
    struct Case {
        const char* image;
        Rect insets;
        Rect expected;
    };
    // The image is 40 x 20 and each axis is judged on its own: a width of 41 gives x = 40 / 2 = 20
    // and width 1 while y and height stay as given, and a height of 21 gives y = 20 / 2 = 10 and
    // height 1.
    const Case cases[] = {
        {"normal", Rect(1.0f, 2.0f, 3.0f, 4.0f), Rect(1.0f, 2.0f, 3.0f, 4.0f)},
        {"normal", Rect(1.0f, 2.0f, 41.0f, 4.0f), Rect(20.0f, 2.0f, 1.0f, 4.0f)},
        {"normal", Rect(1.0f, 2.0f, 3.0f, 21.0f), Rect(1.0f, 10.0f, 3.0f, 1.0f)},
        {"", Rect(1.0f, 2.0f, 3.0f, 4.0f), Rect(0.0f, 0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        ImageView* view = ImageView::create();
        LoadingBar* bar = LoadingBar::create();
        // The unnamed case loads nothing, so its insets are set against an empty image and come
        // back as all zeros, not as a one-point middle.
        if (*c.image != '\0') {
            view->loadTexture(test::controlImage(c.image));
            bar->loadTexture(test::controlImage(c.image));
        }
        view->setCapInsets(c.insets);
        bar->setCapInsets(c.insets);
        EXPECT_EQ(view->getCapInsets(), c.expected);
        EXPECT_EQ(bar->getCapInsets(), c.expected);
    }
}

TEST_F(ImageViewLoadingBarTest, NineSliceKeepsTheCustomSizeAndRestoresIgnoring) {
    ImageView* view = ImageView::create(test::controlImage("normal"));
    EXPECT_EQ(view->getContentSize(), Size(40.0f, 20.0f));
    view->setScale9Enabled(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    // Asking to ignore the custom size has no visible effect while nine-slicing is on; the view
    // reports true again only once nine-slicing is switched off.
    view->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    view->setScale9Enabled(false);
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize());
    // A view keeping a zero custom size takes the image's.
    ImageView* sized = ImageView::create();
    // Set before the load, while the custom size is still zero, so that the load is what fills it
    // in.
    sized->ignoreContentAdaptWithSize(false);
    sized->loadTexture(test::controlImage("back"));
    EXPECT_EQ(sized->getCustomSize(), Size(20.0f, 20.0f));
    EXPECT_EQ(sized->getContentSize(), Size(20.0f, 20.0f));
    // A reload keeps the view's insets (the sprite's own reload would cut
    // the new image in thirds).
    view->setScale9Enabled(true);
    view->setCapInsets(Rect(2.0f, 3.0f, 4.0f, 5.0f));
    view->loadTexture(test::controlImage("pressed"));
    EXPECT_FLOAT_EQ(view->getImageRenderer()->getInsetLeft(), 2.0f);
    EXPECT_FLOAT_EQ(view->getImageRenderer()->getInsetTop(), 3.0f);
    // The right inset is what the cap rect leaves over: 40 - 2 - 4 = 34. Thirds would have given
    // about 13.3.
    EXPECT_FLOAT_EQ(view->getImageRenderer()->getInsetRight(), 34.0f);
    // A texture rect is ignored while nine-slicing.
    sized->setScale9Enabled(true);
    sized->setTextureRect(Rect(0.0f, 0.0f, 5.0f, 5.0f));
    EXPECT_EQ(sized->getImageRenderer()->getTextureRect().size, Size(20.0f, 20.0f));
}

TEST_F(ImageViewLoadingBarTest, AQuarterOfAPlainBarShowsTheImagesFirstFiftyPointsOverAQuarterOfTheWidth) {
    // 25 percent cuts the 200-column image to its first 50 columns and stretches them over 25 of
    // the bar's 100 points, so each drawn column stands for two image columns and the bar ends at
    // 10 + 25 - 1 = 34.
    LoadingBar* bar = plainBar(25.0f);
    startDrawing(128, 64);
    const test::PixelRect pixels = draw(bar);
    // Row 20 is the middle of the bar, clear of its top and bottom edges.
    const std::vector<int> columns = coveredColumns(pixels, 20);
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(columns.front(), 10);
    EXPECT_EQ(columns.back(), 34);
    // Only the image's first 50 columns: red stays below 50.
    for (int x : columns) {
        EXPECT_LT(pixels.at(x, 20).r, 50) << "x " << x;
    }
    EXPECT_LT(pixels.at(10, 20).r, 4);
    EXPECT_GT(pixels.at(34, 20).r, 40);
}

TEST_F(ImageViewLoadingBarTest, GrowingFromTheRightMirrorsAPlainBarNotANineSlicedOne) {
    LoadingBar* bar = plainBar(25.0f);
    // Visited while still growing from the left, so the change of direction is tested on a bar
    // already in use, not on a fresh one.
    bar->visit();
    bar->setDirection(LoadingBar::Direction::RIGHT);
    EXPECT_TRUE(bar->getBarRenderer()->isFlippedX());
    EXPECT_EQ(bar->getBarRenderer()->getAnchorPoint(), Vec2(1.0f, 0.5f));
    // The renderer hangs by the middle of its right edge from the middle of the bar's right edge,
    // so a smaller percent moves only the left end. On the surface that edge is at 10 + 100 = 110,
    // and a quarter covers columns 85 to 109.
    EXPECT_EQ(bar->getBarRenderer()->getPosition(), Vec2(100.0f, 10.0f));
    startDrawing(128, 64);
    test::PixelRect pixels = draw(bar);
    std::vector<int> columns = coveredColumns(pixels, 20);
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(columns.front(), 85);
    EXPECT_EQ(columns.back(), 109);
    // Mirrored: the image's first column is at the right end.
    EXPECT_LT(pixels.at(109, 20).r, 4);
    EXPECT_GT(pixels.at(85, 20).r, 40);

    bar->setScale9Enabled(true);
    // The flip is dropped by the switch itself, before another visit.
    EXPECT_FALSE(bar->getBarRenderer()->isFlippedX());
    bar->visit();
    EXPECT_EQ(bar->getBarRenderer()->getContentSize(), Size(25.0f, 20.0f));
    pixels = draw(bar);
    columns = coveredColumns(pixels, 20);
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(columns.front(), 85);
    EXPECT_EQ(columns.back(), 109);
    // Not mirrored: the whole image squeezed, its left end on the left.
    EXPECT_LT(pixels.at(85, 20).r, pixels.at(109, 20).r);
}

TEST_F(ImageViewLoadingBarTest, ANineSlicedBarAtFortyPercentOfThreeHundredIsOneHundredTwentyWide) {
    LoadingBar* bar = LoadingBar::create(test::controlImage("bar"));
    bar->setScale9Enabled(true);
    // The custom size counts here without the call plainBar needs: 40 percent of 300 is 120,
    // whereas the image's own 200 would give 80.
    bar->setContentSize(Size(300.0f, 10.0f));
    bar->setPercent(40.0f);
    bar->visit();
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getContentSize().width, 120.0f);
    // Switching to nine-slice gave the renderer its whole image back.
    EXPECT_EQ(bar->getBarRenderer()->getTextureRect().size, Size(200.0f, 10.0f));
}

TEST_F(ImageViewLoadingBarTest, PercentsAreHeldWithinTheRangeAndNotANumberIsRefused) {
    LoadingBar* bar = LoadingBar::create();
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
    bar->setPercent(150.0f);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
    bar->setPercent(-5.0f);
    EXPECT_FLOAT_EQ(bar->getPercent(), 0.0f);
    // Capturing starts before the refused call so that its log line is caught. The percent stays
    // at the 0 set just before, while infinity, which can be ordered against the limits, is held
    // to 100.
    test::LogCapture logs;
    bar->setPercent(std::nanf(""));
    EXPECT_FLOAT_EQ(bar->getPercent(), 0.0f);
    EXPECT_TRUE(logs.contains("LoadingBar::setPercent"));
    bar->setPercent(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
}

TEST_F(ImageViewLoadingBarTest, UnifiedSizingRecutsTheBarForANewLength) {
    LoadingBar* bar = plainBar(50.0f);
    bar->setScale9Enabled(true);
    bar->setUnifySizeEnabled(true);
    // Half of the new length of 80 is 40; a bar still cut for the old length of 100 would be 50
    // wide.
    bar->setContentSize(Size(80.0f, 20.0f));
    bar->visit();
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getContentSize().width, 40.0f);
}

TEST_F(ImageViewLoadingBarTest, ClonesShowWhatTheirModelsShow) {
    startDrawing(128, 64);
    LoadingBar* bar = plainBar(50.0f);
    const test::PixelRect expected = draw(bar);
    auto* copy = dynamic_cast<LoadingBar*>(bar->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getPercent(), 50.0f);
    EXPECT_EQ(copy->getRenderFile().file, test::controlImage("bar"));
    EXPECT_TRUE(test::samePixels(draw(copy), expected));
    // Filled again, the copy shows the whole image, not the model's cut.
    copy->setPercent(100.0f);
    // The model is filled as well, so both drawings should show the whole image over the full 100
    // points.
    bar->setPercent(100.0f);
    EXPECT_TRUE(test::samePixels(draw(copy), draw(bar)));

    ImageView* view = ImageView::create(test::controlImage("normal"));
    view->setAnchorPoint(Vec2::ZERO);
    view->setPosition(Vec2(5.0f, 5.0f));
    view->setScale9Enabled(true);
    view->setCapInsets(Rect(2.0f, 2.0f, 4.0f, 4.0f));
    view->setContentSize(Size(60.0f, 30.0f));
    auto* viewCopy = dynamic_cast<ImageView*>(view->clone());
    ASSERT_NE(viewCopy, nullptr);
    EXPECT_EQ(viewCopy->getCapInsets(), Rect(2.0f, 2.0f, 4.0f, 4.0f));
    // The image view's copy reports no file name, unlike the bar's copy above, though it draws the
    // same pixels.
    EXPECT_EQ(viewCopy->getRenderFile().file, "");
    EXPECT_TRUE(test::samePixels(draw(viewCopy), draw(view)));
}

TEST_F(ImageViewLoadingBarTest, ImagesFromASpriteSheetAndMissingOnes) {
    // The frames must be in the shared cache before a view can find one by name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(test::fixturePath("ui/controls/sheet.plist"));
    ImageView* view = ImageView::create("sheet-pressed.png", ui::Widget::TextureSource::SPRITE_FRAME);
    // With its lower left corner at the origin the 32 x 32 view has its centre at (16, 16), the
    // pixel sampled below.
    view->setAnchorPoint(Vec2::ZERO);
    EXPECT_EQ(view->getContentSize(), Size(32.0f, 32.0f));
    startDrawing(64, 64);
    EXPECT_TRUE(test::sameColor(draw(view).at(16, 16), test::kPressedGreen, 0));

    test::LogCapture logs;
    view->loadTexture("no-such-frame.png", ui::Widget::TextureSource::SPRITE_FRAME);
    // A failed load does not keep the earlier frame: the size falls from 32 x 32 to zero and the
    // backdrop shows where green was.
    EXPECT_EQ(view->getContentSize(), Size::ZERO);
    EXPECT_TRUE(logs.contains("ImageView::loadTexture"));
    EXPECT_TRUE(test::sameColor(draw(view).at(16, 16), test::kControlBackdrop, 0));
    // An image wider than any texture the driver takes.
    ImageView* huge = ImageView::create(test::controlImage("huge"));
    EXPECT_EQ(huge->getContentSize(), Size::ZERO);
    ui::Button* button = ui::Button::create(test::controlImage("huge"));
    EXPECT_EQ(button->getRendererNormal()->getContentSize(), Size::ZERO);
    // No pixels are compared; these two draws only have to get through with controls that have no
    // image.
    draw(huge);
    draw(button);
    LoadingBar* bar = LoadingBar::create("no/such/bar.png", 30.0f);
    bar->ignoreContentAdaptWithSize(false);
    bar->setContentSize(Size(40.0f, 10.0f));
    bar->visit();
    // 30 percent of 40 would be 12, but without an image the renderer stays at zero width.
    EXPECT_EQ(bar->getBarRenderer()->getContentSize().width, 0.0f);
}

}  // namespace
}  // namespace lark
