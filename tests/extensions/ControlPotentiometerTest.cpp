// The control potentiometer: turning around the centre changes the value by
// the angle swept, crossing below the centre does not jump, ranges that move
// the value to an end, where a touch counts as on the knob, and a cancelled
// turn.
#include <gtest/gtest.h>

#include <limits>

#include "lark/base/Touch.h"
#include "lark/extensions/ControlPotentiometer.h"
#include "lark/scene/ProgressTimer.h"
#include "lark/scene/Sprite.h"
#include "tests/extensions/ExtensionTouchTest.h"

namespace lark {
namespace {

using extension::ControlPotentiometer;

Sprite* knobPart(float side) {
    Sprite* sprite = Sprite::create();
    sprite->setTextureRect(Rect(0.0f, 0.0f, side, side));
    return sprite;
}

class ControlPotentiometerTest : public test::ExtensionTouchTest {
protected:
    // A knob of 100 x 100 whose centre (the progress timer's place) is at
    // (350, 350) of the window.
    ControlPotentiometer* placedKnob() {
        ProgressTimer* progress = ProgressTimer::create(knobPart(100.0f));
        progress->setPosition(Vec2(50.0f, 50.0f));
        auto* knob = new ControlPotentiometer();
        EXPECT_TRUE(
            knob->initWithTrackSprite_ProgressTimer_ThumbSprite(knobPart(100.0f), progress, knobPart(10.0f)));
        knob->autorelease();
        knob->setPosition(Vec2(300.0f, 300.0f));
        scene->addChild(knob);
        return knob;
    }
};

TEST_F(ControlPotentiometerTest, QuarterTurnsAddOrTakeAQuarterOfTheRange) {
    ControlPotentiometer* knob = placedKnob();
    began(350.0f, 390.0f);  // above the centre
    moved(390.0f, 350.0f);  // right of it: clockwise
    EXPECT_NEAR(knob->getValue(), 0.25f, 1e-4f);
    moved(350.0f, 390.0f);  // back
    EXPECT_NEAR(knob->getValue(), 0.0f, 1e-4f);
    ended(350.0f, 390.0f);

    knob->setValue(0.5f);
    began(350.0f, 390.0f);
    moved(310.0f, 350.0f);  // left: counter-clockwise
    EXPECT_NEAR(knob->getValue(), 0.25f, 1e-4f);
    ended(310.0f, 350.0f);
}

TEST_F(ControlPotentiometerTest, CrossingBelowTheCentreDoesNotJump) {
    ControlPotentiometer* knob = placedKnob();
    knob->setValue(0.5f);
    began(340.0f, 310.0f);
    moved(360.0f, 310.0f);  // left to right under the centre: counter-clockwise
    const float swept = 2.0f * std::atan2(10.0f, 40.0f) * 180.0f / static_cast<float>(M_PI);
    EXPECT_NEAR(knob->getValue(), 0.5f - swept / 360.0f, 1e-4f);
    ended(360.0f, 310.0f);
}

TEST_F(ControlPotentiometerTest, RangesMoveTheValueToAnEnd) {
    ControlPotentiometer* knob = placedKnob();
    knob->setValue(0.5f);
    EXPECT_FLOAT_EQ(knob->getProgressTimer()->getPercentage(), 50.0f);
    EXPECT_FLOAT_EQ(knob->getThumbSprite()->getRotation(), 180.0f);
    knob->setMinimumValue(0.5f);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(knob->getThumbSprite()->getRotation(), 360.0f);

    ControlPotentiometer* other = placedKnob();
    other->setMaximumValue(0.0f);
    EXPECT_FLOAT_EQ(other->getMinimumValue(), -1.0f);
    EXPECT_FLOAT_EQ(other->getValue(), -1.0f);
}

TEST_F(ControlPotentiometerTest, ExactlyHalfTheSideAwayIsOutside) {
    ControlPotentiometer* knob = placedKnob();
    // A touch the window maps to exactly (50, 0) from the centre.
    Touch atEdge;
    atEdge.setTouchInfo(0, 0.0f, 0.0f);
    const Vec2 edge = knob->convertToWorldSpace(Vec2(100.0f, 50.0f));
    atEdge.setTouchInfo(0, edge.x, test::kExtensionWindowHeight - edge.y);
    const Vec2 local = knob->getTouchLocation(&atEdge);
    if ((local - Vec2(50.0f, 50.0f)).length() == 50.0f) {
        EXPECT_FALSE(knob->isTouchInside(&atEdge));
    }
    began(400.01f, 350.0f);
    EXPECT_FALSE(knob->isSelected());
    ended(400.01f, 350.0f);
    began(399.0f, 350.0f);
    EXPECT_TRUE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B(166, 166, 166));
    ended(399.0f, 350.0f);
    EXPECT_FALSE(knob->isSelected());
}

TEST_F(ControlPotentiometerTest, ACancelledTurnEndsAndKeepsTheValue) {
    ControlPotentiometer* knob = placedKnob();
    began(350.0f, 390.0f);
    moved(390.0f, 350.0f);
    const float value = knob->getValue();
    cancelled(350.0f, 310.0f);
    EXPECT_FLOAT_EQ(knob->getValue(), value);
    EXPECT_FALSE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B::WHITE);
}

TEST_F(ControlPotentiometerTest, DisablingDimsAndHostileNumbersAreRefused) {
    ControlPotentiometer* knob = placedKnob();
    knob->setEnabled(false);
    EXPECT_EQ(knob->getThumbSprite()->getOpacity(), 128);
    began(350.0f, 390.0f);
    EXPECT_FALSE(knob->isSelected());
    ended(350.0f, 390.0f);

    knob->setValue(0.25f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {nan, std::numeric_limits<float>::infinity()}) {
        knob->setValue(bad);
        knob->setMinimumValue(bad);
        knob->setMaximumValue(bad);
    }
    EXPECT_FLOAT_EQ(knob->getValue(), 0.25f);
    // Ends too large to differ by one: an empty range shows no progress.
    knob->setMaximumValue(-1e30f);
    knob->setMinimumValue(1e30f);
    EXPECT_FLOAT_EQ(knob->getProgressTimer()->getPercentage(), 0.0f);
}

TEST_F(ControlPotentiometerTest, MissingPartsAreRefused) {
    EXPECT_EQ(ControlPotentiometer::create("no-such-track.png", "no-such-progress.png", "no-such-thumb.png"),
              nullptr);
    auto* knob = new ControlPotentiometer();
    EXPECT_FALSE(
        knob->initWithTrackSprite_ProgressTimer_ThumbSprite(knobPart(1.0f), nullptr, knobPart(1.0f)));
    delete knob;
}

}  // namespace
}  // namespace lark
