// The scroll bar: its length is the visible share of the track, shortened
// twenty points per point of overdrag; it runs along the track as the
// content scrolls; it fades out linearly after the last scroll; a view not
// sized yet gives a bar of no length; switching auto-hide off always shows
// it; its half discs are the 12 x 6 image it is made of (pixels).
#include <gtest/gtest.h>

#include <cmath>

#include "lark/scene/Sprite.h"
#include "tests/ui/LayoutTestSupport.h"
#include "tests/ui/ScrollTestSupport.h"

namespace lark {
namespace {

using test::OpenScrollView;
using ui::ScrollView;
using ui::ScrollViewBar;

constexpr float kViewHeight = 400.0f;

class ScrollViewBarTest : public test::ScrollTest {
protected:
    OpenScrollView* viewOver(float contentHeight) {
        return placed(OpenScrollView::create(), Size(300.0f, kViewHeight), Size(300.0f, contentHeight));
    }
    // The length the bar shows: from the foot of its body to the foot of
    // its upper half disc.
    static float barLength(ScrollViewBar* bar) {
        const Vector<Node*>& parts = barParts(bar);
        return parts.at(0)->getPositionY();
    }
    static const Vector<Node*>& barParts(ScrollViewBar* bar) {
        struct Open : ScrollViewBar {
            using ScrollViewBar::_protectedChildren;
        };
        return bar->*(&Open::_protectedChildren);
    }
};

TEST_F(ScrollViewBarTest, LengthAndPlaceFollowTheVisibleShareOfTheContent) {
    OpenScrollView* view = viewOver(2.0f * kViewHeight);
    ScrollViewBar* bar = view->verticalBar();
    ASSERT_NE(bar, nullptr);
    const float length = (kViewHeight - 40.0f) / 2.0f;
    EXPECT_FLOAT_EQ(barLength(bar), length);
    // The content at its top (y = -V, ratio 1): from V / 2 to V - 20.
    EXPECT_FLOAT_EQ(bar->getPositionY(), kViewHeight / 2.0f);
    EXPECT_FLOAT_EQ(bar->getPositionY() + length, kViewHeight - 20.0f);
    EXPECT_FLOAT_EQ(bar->getPositionX(), 300.0f - 20.0f);
    // At its bottom (y = 0, ratio 0): from 20 to V / 2.
    view->jumpToBottom();
    EXPECT_FLOAT_EQ(bar->getPositionY(), 20.0f);
    EXPECT_FLOAT_EQ(bar->getPositionY() + length, kViewHeight / 2.0f);
}

TEST_F(ScrollViewBarTest, TenPointsOfOverdragCountAsTwoHundredOfContent) {
    OpenScrollView* view = viewOver(2.0f * kViewHeight);
    view->setBounceEnabled(true);
    view->setInnerContainerPosition(Vec2(0.0f, -kViewHeight - 10.0f));
    view->verticalBar()->onScrolled(view->outOfBoundaryAmount(Vec2::ZERO));
    EXPECT_FLOAT_EQ(barLength(view->verticalBar()),
                    (kViewHeight - 40.0f) * kViewHeight / (2.0f * kViewHeight + 200.0f));
}

TEST_F(ScrollViewBarTest, AViewNotSizedYetHasABarOfNoLength) {
    // Content 0 of view 0 would be 0 / 0.
    auto* view = OpenScrollView::create();
    EXPECT_EQ(barLength(view->verticalBar()), 0.0f);
    EXPECT_FALSE(std::isnan(view->verticalBar()->getPositionY()));
}

TEST_F(ScrollViewBarTest, ItFadesOutOverTheAutoHideTimeAfterTheLastScroll) {
    OpenScrollView* view = viewOver(2.0f * kViewHeight);
    ScrollViewBar* bar = view->verticalBar();
    view->jumpToBottom();
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
    step(0.1f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 51);
    step(0.1f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    // A new bar opacity shows at the next scroll.
    bar->setOpacity(200);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    view->jumpToTop();
    EXPECT_EQ(bar->getDisplayedOpacity(), 200);
}

TEST_F(ScrollViewBarTest, ItStaysWhileAFingerHoldsTheContent) {
    OpenScrollView* view = viewOver(2.0f * kViewHeight);
    ScrollViewBar* bar = view->verticalBar();
    drag(150.0f, 100.0f, 0.0f, 30.0f, 3, 16);
    step(1.0f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
    advanceClock(600);
    ended(150.0f, 130.0f);
    step(0.2f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
}

TEST_F(ScrollViewBarTest, SwitchingAutoHideOffDuringAFadeOrAHoldShowsTheBar) {
    OpenScrollView* view = viewOver(2.0f * kViewHeight);
    ScrollViewBar* bar = view->verticalBar();
    view->jumpToBottom();
    step(0.1f);  // half way through the fade
    view->setScrollBarAutoHideEnabled(false);
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
    // During a hold: shown, and the hold does not outlive the switch.
    view->setScrollBarAutoHideEnabled(true);
    began(150.0f, 100.0f);
    view->setScrollBarAutoHideEnabled(false);
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
    view->setScrollBarAutoHideEnabled(true);
    view->jumpToTop();
    step(0.2f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    ended(150.0f, 100.0f);
}

TEST_F(ScrollViewBarTest, SettingsReachTheBarsAndGettersAnswerDefaultsWithoutThem) {
    OpenScrollView* view = viewOver(2.0f * kViewHeight);
    view->setScrollBarWidth(6.0f);
    EXPECT_FLOAT_EQ(view->getScrollBarWidth(), 6.0f);
    view->setScrollBarPositionFromCorner(Vec2(7.0f, 9.0f));
    EXPECT_EQ(view->getScrollBarPositionFromCornerForVertical(), Vec2(7.0f, 9.0f));
    view->setScrollBarEnabled(false);
    EXPECT_EQ(view->verticalBar(), nullptr);
    EXPECT_EQ(view->getScrollBarWidth(), 0.0f);
    EXPECT_EQ(view->getScrollBarColor(), Color3B::WHITE);
    EXPECT_EQ(view->getScrollBarOpacity(), 255);
    // On again: the default look.
    view->setScrollBarEnabled(true);
    EXPECT_FLOAT_EQ(view->getScrollBarWidth(), 12.0f);
    EXPECT_EQ(view->getScrollBarColor(), Color3B(52, 65, 87));
    view->setDirection(ScrollView::Direction::BOTH);
    ASSERT_NE(view->horizontalBar(), nullptr);
    EXPECT_FLOAT_EQ(view->horizontalBar()->getRotation(), 90.0f);
}

// The half discs drawn white at full opacity over the backdrop: each
// pixel is the image's alpha blended over it.
class ScrollViewBarPixelTest : public test::LayoutGLTest {};

TEST_F(ScrollViewBarPixelTest, TheHalfDiscsAreTheTwelveBySixImage) {
    static const int kAlpha[6][12] = {
        {0, 0, 6, 110, 199, 243, 243, 199, 110, 6, 0, 0},
        {0, 27, 207, 255, 255, 255, 255, 255, 255, 207, 27, 0},
        {6, 207, 255, 255, 255, 255, 255, 255, 255, 255, 208, 7},
        {109, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 109},
        {199, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 199},
        {249, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 248},
    };
    auto* view = OpenScrollView::create();
    view->setContentSize(Size(64.0f, 64.0f));  // track 24 points long
    ScrollViewBar* bar = view->verticalBar();
    bar->setColor(Color3B::WHITE);
    bar->setOpacity(255);
    bar->onScrolled(Vec2::ZERO);
    bar->retain();
    view->removeProtectedChild(bar, false);
    bar->setPosition(Vec2(20.0f, 16.0f));  // body 16..40, discs 40..46 and 10..16
    const test::PixelRect pixels = drawOnSurface(bar);
    bar->release();
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 12; ++column) {
            const int alpha = kAlpha[row][column];
            const auto blended = [alpha](int backdrop) {
                return (alpha * 255 + (255 - alpha) * backdrop) / 255;
            };
            // Upper disc: row 1 is the top pixel row, y = 45.
            const Color4B upper = pixels.at(14 + column, 45 - row);
            EXPECT_NEAR(upper.r, blended(test::kBackdrop.r), 2) << row << "," << column;
            EXPECT_NEAR(upper.b, blended(test::kBackdrop.b), 2) << row << "," << column;
            // Lower disc, upside down: row 1 is the bottom row, y = 10.
            const Color4B lower = pixels.at(14 + column, 10 + row);
            EXPECT_NEAR(lower.r, blended(test::kBackdrop.r), 2) << row << "," << column;
        }
    }
}

}  // namespace
}  // namespace lark
