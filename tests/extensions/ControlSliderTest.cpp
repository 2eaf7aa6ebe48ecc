// The control slider: its value within the range and touches within the
// allowed range, where touches land on the track, the drag and its cancel,
// and the tracks and ranges that would divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lark/extensions/ControlSlider.h"
#include "lark/scene/Sprite.h"
#include "tests/extensions/ExtensionTouchTest.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using extension::Control;
using extension::ControlSlider;

// A sprite without a picture, of the size.
Sprite* sliderPart(float width, float height) {
    Sprite* sprite = Sprite::create();
    // The texture rect gives the sprite its content size, which is all the slider's layout and
    // touch tests need.
    sprite->setTextureRect(Rect(0.0f, 0.0f, width, height));
    return sprite;
}

// Receives the slider's events and keeps the value read at the moment of each one, so a test can
// check both how many were sent and what the slider held then.
class SliderEvents : public Ref {
public:
    void heard(Ref* sender, Control::EventFlag /*event*/) {
        // The cast holds because this handler is registered with sliders only.
        values.push_back(static_cast<ControlSlider*>(sender)->getValue());
    }
    std::vector<float> values;
};

class ControlSliderTest : public test::ExtensionTouchTest {
protected:
    // A track of 200 x 20 with a thumb 20 wide, its box's lower-left corner
    // at (100, 100) (the slider's anchor is its middle).
    ControlSlider* placedSlider(float trackWidth = 200.0f) {
        ControlSlider* slider = ControlSlider::create(
            sliderPart(trackWidth, 20.0f), sliderPart(trackWidth, 20.0f), sliderPart(20.0f, 20.0f));
        // The anchor is the middle, so half the content width is added to keep the left edge at x
        // 100 for any track width. With the default track that gives (200, 110).
        slider->setPosition(Vec2(100.0f + slider->getContentSize().width / 2.0f, 110.0f));
        // The handler is a member of SliderEvents cast to the base handler type, so it may only be
        // called on a SliderEvents, which is what &events supplies.
        slider->addTargetWithActionForControlEvents(
            &events, static_cast<Control::ActionHandler>(&SliderEvents::heard), Control::VALUE_UPDATED);
        scene->addChild(slider);
        return slider;
    }

    // A member rather than a local of placedSlider, because the slider is given its address and
    // sends to it after that method has returned.
    SliderEvents events;
};

// Sets no range first: the allowed range has to start out as the full 0 .. 1, or the first touch
// would be held to something narrower.
TEST_F(ControlSliderTest, AFactorySliderCanBeDraggedAtOnce) {
    ControlSlider* slider = placedSlider();
    EXPECT_FLOAT_EQ(slider->getMinimumAllowedValue(), 0.0f);
    EXPECT_FLOAT_EQ(slider->getMaximumAllowedValue(), 1.0f);
    // World x 200 is 100 into the 200 wide track, hence 0.5. The touch also swaps the plain thumb
    // for the selected one until the release.
    began(200.0f, 110.0f);
    EXPECT_NEAR(slider->getValue(), 0.5f, 1e-4f);
    EXPECT_TRUE(slider->isSelected());
    EXPECT_FALSE(slider->getThumbSprite()->isVisible());
    EXPECT_TRUE(slider->getSelectedThumbSprite()->isVisible());
    moved(250.0f, 110.0f);
    EXPECT_NEAR(slider->getValue(), 0.75f, 1e-4f);
    ended(250.0f, 110.0f);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    // The thumb's position is in the slider's own coordinates: 0.75 x 200 = 150.
    EXPECT_NEAR(slider->getThumbSprite()->getPositionX(), 150.0f, 1e-2f);
}

// An end pushed past the other one drags it along at a distance of 1, and the value is then held
// to the new range. A minimum of 5 over a maximum of 1 gives 5 .. 6 and lifts the value from 0 to
// 5; a maximum of 2 then gives 1 .. 2 and lowers it to 2.
TEST_F(ControlSliderTest, RangesMoveTheirOtherEndAndTheValue) {
    ControlSlider* slider = placedSlider();
    slider->setMinimumValue(5.0f);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 6.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 5.0f);
    slider->setMaximumValue(2.0f);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 1.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 2.0f);
}

TEST_F(ControlSliderTest, AValueBeyondTheRangeIsHeldAndStillSent) {
    ControlSlider* slider = placedSlider();
    events.values.clear();
    slider->setValue(2.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    // The value is already 1, yet a second event is expected: setValue sends even when nothing
    // changes.
    slider->setValue(1.0f);
    EXPECT_EQ(events.values, (std::vector<float>{1.0f, 1.0f}));
}

TEST_F(ControlSliderTest, TouchesLandOnTheTrackAndWithinTheAllowedRange) {
    ControlSlider* slider = placedSlider();
    slider->setMaximumValue(10.0f);
    struct Case {
        const char* name;
        float x;  // world
        float allowedMin;
        float allowedMax;
        float value;
    };
    // With a range of 0 .. 10, each 20 units of x are worth 1. The first and third touches lie 5
    // outside the track but within half a thumb, so they still start a drag. In the last case x
    // 150 means 2.5, which the maximum cuts to 2 and the minimum then lifts to 3.
    const Case cases[] = {
        {"left of the track counts as its start", 95.0f, 0.0f, 10.0f, 0.0f},
        {"the middle", 200.0f, 0.0f, 10.0f, 5.0f},
        {"right of the track counts as its end", 305.0f, 0.0f, 10.0f, 10.0f},
        {"an allowed range cuts", 300.0f, 2.0f, 8.0f, 8.0f},
        {"crossed allowed values give the minimum", 150.0f, 3.0f, 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One slider serves all the cases, so both allowed values are set in each round to replace
        // those of the round before.
        slider->setMinimumAllowedValue(c.allowedMin);
        slider->setMaximumAllowedValue(c.allowedMax);
        began(c.x, 110.0f);
        EXPECT_NEAR(slider->getValue(), c.value, 1e-4f);
        ended(c.x, 110.0f);
    }
    // Takes a location in the slider's own coordinates. A negative one counts as the track's
    // start, value 0, which the allowed minimum of 3 left by the last case then lifts.
    EXPECT_FLOAT_EQ(slider->valueAtLocation(-20.0f), 3.0f);
}

// The thumb is 20 wide and at value 0 half of it hangs over the left edge, so the touch area
// reaches 10 beyond the box: 9 is taken and 11 is refused.
TEST_F(ControlSliderTest, HalfAThumbLeftOfTheBoxStartsADrag) {
    ControlSlider* slider = placedSlider();
    const float left = slider->getBoundingBox().getMinX();
    began(left - 9.0f, 110.0f);
    EXPECT_TRUE(slider->isSelected());
    ended(left - 9.0f, 110.0f);
    began(left - 11.0f, 110.0f);
    EXPECT_FALSE(slider->isSelected());
    ended(left - 11.0f, 110.0f);
}

TEST_F(ControlSliderTest, ACancelledTouchEndsTheDragAndKeepsTheValue) {
    ControlSlider* slider = placedSlider();
    began(150.0f, 110.0f);
    moved(180.0f, 110.0f);
    const float value = slider->getValue();
    // Cancelled away from the last move on purpose: x 180 gave 0.4 and x 260 would give 0.8, so a
    // cancel that used its own location would show.
    cancelled(260.0f, 110.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), value);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    EXPECT_FALSE(slider->getSelectedThumbSprite()->isVisible());
}

TEST_F(ControlSliderTest, DisablingDimsTheThumbAndRefusesTouches) {
    ControlSlider* slider = placedSlider();
    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    began(200.0f, 110.0f);
    EXPECT_FALSE(slider->isSelected());
    ended(200.0f, 110.0f);
}

TEST_F(ControlSliderTest, NoTrackOrNoRangeKeepsTheThumbAtTheStart) {
    test::LogCapture logs;
    // A track of no width would put a zero under the division from location to value. The slider
    // answers with the minimum instead and leaves the thumb at the start, even though its value
    // was set.
    ControlSlider* flat = placedSlider(0.0f);
    flat->setValue(0.5f);
    EXPECT_FLOAT_EQ(flat->getThumbSprite()->getPositionX(), 0.0f);
    EXPECT_FLOAT_EQ(flat->valueAtLocation(10.0f), 0.0f);

    ControlSlider* huge = placedSlider();
    // At this size a float cannot hold a difference of 1, so moving the other end by 1 leaves both
    // ends equal. The second call does the same from above, and a range of no width then gives the
    // minimum for any location.
    huge->setMaximumValue(-1e30f);
    huge->setMinimumValue(1e30f);  // 1e30 + 1 is 1e30: an empty range
    EXPECT_FLOAT_EQ(huge->getMaximumValue(), huge->getMinimumValue());
    EXPECT_FLOAT_EQ(huge->getThumbSprite()->getPositionX(), 0.0f);
    EXPECT_FLOAT_EQ(huge->valueAtLocation(100.0f), 1e30f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    ControlSlider* slider = placedSlider();
    // A value inside the range, so that a bad number that got through would be seen to move it.
    slider->setValue(0.25f);
    for (float bad : {nan, std::numeric_limits<float>::infinity()}) {
        slider->setValue(bad);
        slider->setMinimumValue(bad);
        slider->setMaximumValue(bad);
        slider->setMinimumAllowedValue(bad);
    }
    EXPECT_FLOAT_EQ(slider->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 1.0f);
    EXPECT_TRUE(logs.contains("not a finite number"));
}

// Covers both kinds of factory: the one taking sprites with its first or last part null, and the
// one taking file names when the files do not exist.
TEST_F(ControlSliderTest, FactoriesRefuseMissingSprites) {
    EXPECT_EQ(ControlSlider::create(nullptr, sliderPart(1, 1), sliderPart(1, 1)), nullptr);
    EXPECT_EQ(ControlSlider::create(sliderPart(1, 1), sliderPart(1, 1), nullptr), nullptr);
    EXPECT_EQ(ControlSlider::create("no-such-track.png", "no-such-progress.png", "no-such-thumb.png"),
              nullptr);
}

}  // namespace
}  // namespace lark
