// The slider: the percent held within its range, the ball and the
// progress bar placed for it (pixels), a touch giving its percent, the
// events of a tap, the pressed ball, a stored maximum, clones taking the
// maximum first, and sliders without length or range.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lark/scene/Sprite.h"
#include "lark/ui/Scale9Sprite.h"
#include "lark/ui/Slider.h"
#include "tests/ui/ControlTestSupport.h"

namespace lark {
namespace {

using ui::Slider;

class SliderTest : public test::ControlGLTest {
protected:
    // A slider of the bar image as bar and progress bar, 200 x 10, its
    // lower left corner at (100, 100) of the scene, noting its events.
    Slider* placedSlider() {
        Slider* slider = Slider::create(test::controlImage("bar"), test::controlImage("ball"));
        slider->loadProgressBarTexture(test::controlImage("bar"));
        slider->setAnchorPoint(Vec2::ZERO);
        slider->setPosition(Vec2(100.0f, 100.0f));
        slider->addEventListener([this](Ref* /*sender*/, Slider::EventType type) {
            events.push_back("slider " + std::to_string(static_cast<int>(type)));
        });
        test::noteGenericEvents(slider, &events);
        scene->addChild(slider);
        slider->visit();
        return slider;
    }

    std::vector<std::string> events;
};

TEST_F(SliderTest, ThePercentIsHeldWithinZeroAndTheMaximum) {
    Slider* slider = Slider::create();
    slider->setPercent(150);
    EXPECT_EQ(slider->getPercent(), 100);
    slider->setPercent(-5);
    EXPECT_EQ(slider->getPercent(), 0);
    slider->setPercent(80);
    slider->setMaxPercent(50);
    EXPECT_EQ(slider->getPercent(), 80);
    slider->setPercent(80);
    EXPECT_EQ(slider->getPercent(), 50);
}

TEST_F(SliderTest, AQuarterPutsTheBallAtFiftyAndShowsTheLeftQuarterOfTheBar) {
    Slider* slider = placedSlider();
    // The track hidden, so that only the progress bar and the ball draw.
    slider->getBarRenderer()->setVisible(false);
    slider->getSlidBallRenderer()->setVisible(false);
    slider->setPercent(25);
    EXPECT_EQ(slider->getSlidBallRenderer()->getPosition(), Vec2(50.0f, 5.0f));
    slider->setPosition(Vec2(10.0f, 10.0f));
    startDrawing(256, 32);
    const test::PixelRect pixels = draw(slider);
    int first = -1;
    int last = -1;
    for (int x = 0; x < pixels.width(); ++x) {
        if (!test::sameColor(pixels.at(x, 15), test::kControlBackdrop, 0)) {
            first = first < 0 ? x : first;
            last = x;
            EXPECT_EQ(pixels.at(x, 15).r, x - 10) << "x " << x;
        }
    }
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 59);
}

TEST_F(SliderTest, ATouchAtOneHundredThirtyThreeGivesSixtySix) {
    Slider* slider = placedSlider();
    began(233.0f, 105.0f);
    EXPECT_EQ(slider->getPercent(), 66);
    moved(150.0f, 104.0f);
    EXPECT_EQ(slider->getPercent(), 25);
    ended(150.0f, 104.0f);
    // Past the end the value is held.
    began(120.0f, 105.0f);
    moved(500.0f, 105.0f);
    EXPECT_EQ(slider->getPercent(), 100);
    ended(500.0f, 105.0f);
}

TEST_F(SliderTest, ATapReportsDownChangedUpAndTheGenericCallbackSeesZeroEachTime) {
    placedSlider();
    tap(150.0f, 105.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"slider 1", "generic 0", "slider 0", "generic 0", "slider 2",
                                                "generic 0"}));
    events.clear();
    // A touch missing bar and ball reports nothing.
    tap(150.0f, 300.0f);
    EXPECT_TRUE(events.empty());
}

TEST_F(SliderTest, PressingWithoutAPressedBallGrowsTheBall) {
    Slider* slider = placedSlider();
    began(150.0f, 105.0f);
    EXPECT_FLOAT_EQ(slider->getSlidBallNormalRenderer()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(slider->getSlidBallNormalRenderer()->getScaleY(), 1.1f);
    ended(150.0f, 105.0f);
    EXPECT_FLOAT_EQ(slider->getSlidBallNormalRenderer()->getScaleX(), 1.0f);

    slider->loadSlidBallTexturePressed(test::controlImage("ball-pressed"));
    began(150.0f, 105.0f);
    EXPECT_TRUE(slider->getSlidBallPressedRenderer()->isVisible());
    EXPECT_FALSE(slider->getSlidBallNormalRenderer()->isVisible());
    ended(150.0f, 105.0f);
    EXPECT_TRUE(slider->getSlidBallNormalRenderer()->isVisible());
}

TEST_F(SliderTest, ACloneTakesTheMaximumBeforeThePercent) {
    Slider* slider = placedSlider();
    slider->setMaxPercent(200);
    slider->setPercent(150);
    auto* copy = dynamic_cast<Slider*>(slider->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getMaxPercent(), 200);
    EXPECT_EQ(copy->getPercent(), 150);
    copy->visit();
    EXPECT_EQ(copy->getSlidBallRenderer()->getPosition(), Vec2(150.0f, 5.0f));
}

TEST_F(SliderTest, WithoutLengthOrRangeThePercentIsZero) {
    // No range: the ratio would divide by zero.
    Slider* slider = placedSlider();
    slider->setMaxPercent(0);
    slider->setPercent(30);
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_EQ(slider->getSlidBallRenderer()->getPosition(), Vec2(0.0f, 5.0f));
    began(150.0f, 105.0f);
    ended(150.0f, 105.0f);
    EXPECT_EQ(slider->getPercent(), 0);
    slider->setMaxPercent(-10);
    slider->setPercent(5);
    EXPECT_EQ(slider->getPercent(), 0);

    // No length: a touch would divide by the bar's length. The ball alone
    // takes the touch.
    Slider* empty = Slider::create("", test::controlImage("ball"));
    empty->setAnchorPoint(Vec2::ZERO);
    empty->setPosition(Vec2(400.0f, 400.0f));
    scene->addChild(empty);
    empty->visit();
    began(400.0f, 400.0f);
    ended(400.0f, 400.0f);
    EXPECT_EQ(empty->getPercent(), 0);

    empty->setZoomScale(std::nanf(""));
    EXPECT_FLOAT_EQ(empty->getZoomScale(), 0.1f);
}

TEST_F(SliderTest, NineSliceKeepsTheCustomSizeAndSizesTheProgressBar) {
    Slider* slider = placedSlider();
    slider->setScale9Enabled(true);
    EXPECT_FALSE(slider->isIgnoreContentAdaptWithSize());
    slider->setContentSize(Size(300.0f, 20.0f));
    slider->setPercent(40);
    slider->visit();
    EXPECT_EQ(slider->getProgressBarRenderer()->getContentSize(), Size(120.0f, 20.0f));
    EXPECT_EQ(slider->getBarRenderer()->getContentSize(), Size(300.0f, 20.0f));
    slider->setScale9Enabled(false);
    EXPECT_TRUE(slider->isIgnoreContentAdaptWithSize());
}

TEST_F(SliderTest, ACallbackRemovingTheSliderEndsTheTouchSafely) {
    Slider* slider = placedSlider();
    // The scene holds the only reference.
    PoolManager::getInstance()->getCurrentPool()->clear();
    slider->addEventListener([this](Ref* sender, Slider::EventType type) {
        events.push_back("slider " + std::to_string(static_cast<int>(type)));
        static_cast<Node*>(sender)->removeFromParent();
    });
    tap(150.0f, 105.0f);
    EXPECT_EQ(events.front(), "slider 1");
}

}  // namespace
}  // namespace lark
