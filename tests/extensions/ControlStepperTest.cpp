// The control stepper: a tap steps once on release, holding steps on the
// auto-repeat ticks (the scheduler stepped in 0.15 s ticks), wrapping, the
// greyed labels, which part a location is, and a cancelled touch that must
// stop the auto-repeat.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "lark/extensions/ControlStepper.h"
#include "lark/scene/Sprite.h"
#include "lark/text/Label.h"
#include "tests/extensions/ExtensionTouchTest.h"

namespace lark {
namespace {

using extension::Control;
using extension::ControlStepper;

// A part's label takes this colour while the value is at the end that part steps towards, and
// kLiveLabel while it can still step. Tests read the labels to learn which steps the control
// thinks are possible.
const Color3B kGreyedLabel(147, 147, 147);
const Color3B kLiveLabel(55, 55, 55);
// A hair over 0.15 s, so that sums of ticks never fall short of a due time.
constexpr float kTick = 0.1501f;

Sprite* stepperPart(float width, float height) {
    Sprite* sprite = Sprite::create();
    // Gives the sprite its size without a picture; the stepper's layout and its split into two
    // parts follow from these sizes.
    sprite->setTextureRect(Rect(0.0f, 0.0f, width, height));
    return sprite;
}

// Keeps the stepper's value at each event it sends, so a test can count the events as well as
// check the values.
class StepperEvents : public Ref {
public:
    void heard(Ref* sender, Control::EventFlag /*event*/) {
        values.push_back(static_cast<ControlStepper*>(sender)->getValue());
    }
    std::vector<double> values;
};

class ControlStepperTest : public test::ExtensionTouchTest {
protected:
    // Minus 40 x 30 and plus 50 x 30; the box's lower-left corner at
    // (100, 100): minus spans x 100 .. 140, plus 140 .. 190.
    ControlStepper* placedStepper() {
        ControlStepper* stepper =
            ControlStepper::create(stepperPart(40.0f, 30.0f), stepperPart(50.0f, 30.0f));
        // The middle of a 90 x 30 box whose lower-left corner is at (100, 100).
        stepper->setPosition(Vec2(145.0f, 115.0f));
        stepper->addTargetWithActionForControlEvents(
            &events, static_cast<Control::ActionHandler>(&StepperEvents::heard), Control::VALUE_UPDATED);
        scene->addChild(stepper);
        return stepper;
    }

    // Lives as long as the test, since the stepper keeps sending to it after placedStepper has
    // returned.
    StepperEvents events;
};

TEST_F(ControlStepperTest, TheTwoPartsSitSideBySide) {
    ControlStepper* stepper = placedStepper();
    EXPECT_FLOAT_EQ(stepper->getContentSize().width, 90.0f);
    EXPECT_FLOAT_EQ(stepper->getContentSize().height, 30.0f);
    // A new stepper is at 0, its minimum, so only the plus part can step.
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), kGreyedLabel);
    EXPECT_EQ(stepper->getPlusLabel()->getColor(), kLiveLabel);
    EXPECT_EQ(stepper->getMinusLabel()->getString(), "-");
    EXPECT_EQ(stepper->getMinusLabel()->getParent(), stepper->getMinusSprite());
}

TEST_F(ControlStepperTest, ATapStepsOnceOnRelease) {
    ControlStepper* stepper = placedStepper();
    began(160.0f, 115.0f);
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::PLUS_PART);
    // Touching the part only selects it; the step waits for the release.
    EXPECT_DOUBLE_EQ(stepper->getValue(), 0.0);
    startTimers();
    steps(2, kTick);  // 0.3 s: before the auto-repeat's first tick
    ended(160.0f, 115.0f);
    // Exactly one event shows that the hold was too short for the auto-repeat and that the release
    // stepped once, not twice.
    EXPECT_EQ(events.values, (std::vector<double>{1.0}));
}

// Holding steps on every third tick at first and on every tick from 12 on. The value is compared
// before and after each tick to find the ticks that stepped.
TEST_F(ControlStepperTest, HoldingStepsOnTicksZeroThreeSixNineThenEveryTick) {
    ControlStepper* stepper = placedStepper();
    began(160.0f, 115.0f);
    startTimers();
    std::vector<int> steppedOnTicks;
    // 0.45 s until tick 0, then one tick every 0.15 s.
    steps(2, kTick);
    for (int tick = 0; tick < 16; ++tick) {
        const double before = stepper->getValue();
        step(kTick);
        if (stepper->getValue() != before) {
            steppedOnTicks.push_back(tick);
        }
    }
    EXPECT_EQ(steppedOnTicks, (std::vector<int>{0, 3, 6, 9, 12, 13, 14, 15}));
    ended(160.0f, 115.0f);
    // Eight steps from the ticks listed above and one from the release. The total also rules out a
    // tick that stepped twice, which the list alone would not show.
    EXPECT_DOUBLE_EQ(stepper->getValue(), 9.0);
}

TEST_F(ControlStepperTest, ACancelStopsTheAutoRepeatAndTheTint) {
    ControlStepper* stepper = placedStepper();
    began(160.0f, 115.0f);
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B(166, 166, 166));
    cancelled(160.0f, 115.0f);
    startTimers();
    // About 6 s, far past the first repeat, so a timer that survived the cancel would have changed
    // the value.
    steps(40, kTick);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 0.0);
    EXPECT_TRUE(events.values.empty());
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::WHITE);
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::NO_PART);
}

// The range is 0 .. 100. The maximum itself is kept; only a value beyond an end goes round, 101 to
// the minimum and -1 to the maximum, whatever the distance.
TEST_F(ControlStepperTest, WrappingGoesRoundBothWays) {
    ControlStepper* stepper = placedStepper();
    stepper->setWraps(true);
    stepper->setValue(100.0);
    stepper->setValue(101.0);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 0.0);
    stepper->setValue(-1.0);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 100.0);
    // The value is at the maximum, but with wrapping on the plus part can still step, so its label
    // is not greyed.
    EXPECT_EQ(stepper->getPlusLabel()->getColor(), kLiveLabel);
}

TEST_F(ControlStepperTest, ARaisedMinimumMovesTheValueAndGreysMinus) {
    ControlStepper* stepper = placedStepper();
    stepper->setValue(5.0);
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), kLiveLabel);
    // The value of 5 falls below the new minimum and is lifted to it, which puts it at an end and
    // greys the minus label again.
    stepper->setMinimumValue(10.0);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 10.0);
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), kGreyedLabel);
    // At the maximum the plus part chooses nothing, but the release still
    // sends.
    stepper->setValue(100.0);
    // Drops the events of the setValue calls above, so that only the one from the release is
    // counted.
    events.values.clear();
    began(160.0f, 115.0f);
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::NO_PART);
    ended(160.0f, 115.0f);
    EXPECT_EQ(events.values, (std::vector<double>{100.0}));
}

TEST_F(ControlStepperTest, TheMinusWidthItselfIsPlus) {
    ControlStepper* stepper = placedStepper();
    // Well away from both ends, because a part that cannot step is reported as NO_PART and would
    // hide where the border lies.
    stepper->setValue(50.0);
    // The location is in the stepper's own coordinates. The minus part is 40 wide and covers x
    // below 40, so 40 itself belongs to plus.
    stepper->updateLayoutUsingTouchLocation(Vec2(40.0f, 10.0f));
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::PLUS_PART);
    stepper->updateLayoutUsingTouchLocation(Vec2(39.9f, 10.0f));
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::MINUS_PART);
}

TEST_F(ControlStepperTest, HostileNumbersAreRefusedAndAZeroStepEnds) {
    ControlStepper* stepper = placedStepper();
    stepper->setValue(7.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (double bad : {nan, infinity, -infinity}) {
        // Each setter has to drop the number and keep what it had: the value stays at 7 and the
        // step at 1.
        stepper->setValue(bad);
        stepper->setStepValue(bad);
        stepper->setMinimumValue(bad);
        stepper->setMaximumValue(bad);
    }
    EXPECT_DOUBLE_EQ(stepper->getValue(), 7.0);
    EXPECT_DOUBLE_EQ(stepper->getStepValue(), 1.0);
    // Zero is a finite step and is accepted. Holding for about 3 s and then releasing leaves the
    // value unchanged.
    stepper->setStepValue(0.0);
    began(160.0f, 115.0f);
    startTimers();
    steps(20, kTick);
    ended(160.0f, 115.0f);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 7.0);
    // Released: no timer left to tick.
    events.values.clear();
    steps(20, kTick);
    EXPECT_TRUE(events.values.empty());
}

// Each part is tried as null in turn, with the other one valid.
TEST_F(ControlStepperTest, MissingPartsAreRefused) {
    EXPECT_EQ(ControlStepper::create(nullptr, stepperPart(1, 1)), nullptr);
    EXPECT_EQ(ControlStepper::create(stepperPart(1, 1), nullptr), nullptr);
}

}  // namespace
}  // namespace lark
