// The control switch: the strip's offsets, a tap that toggles once, a drag
// whose release side decides, a cancel that acts as an end, setOn that
// always sends, and a disabled switch.
#include <gtest/gtest.h>

#include "lark/extensions/ControlSwitch.h"
#include "lark/scene/Sprite.h"
#include "tests/extensions/ExtensionTouchTest.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using extension::Control;
using extension::ControlSwitch;

// The parts need only a size, since these tests read offsets, states and events rather than
// pixels. The widths matter most: they decide how far the strip can slide.
Sprite* switchPart(float width, float height) {
    Sprite* sprite = Sprite::create();
    sprite->setTextureRect(Rect(0.0f, 0.0f, width, height));
    return sprite;
}

// Notes whether the switch is on at each event, which shows that the state has already changed
// when the event is sent.
class SwitchEvents : public Ref {
public:
    void heard(Ref* sender, Control::EventFlag /*event*/) {
        states.push_back(static_cast<ControlSwitch*>(sender)->isOn());
    }
    std::vector<bool> states;
};

class ControlSwitchTest : public test::ExtensionTouchTest {
protected:
    // A mask of 100 x 30, on and off images 100 wide, a thumb 40 wide;
    // centred on (300, 300): the box spans x 250 .. 350.
    ControlSwitch* placedSwitch() {
        // The order is mask, on image, off image, thumb. The first three have the same size here,
        // so swapping them would not show in the offsets.
        ControlSwitch* made = ControlSwitch::create(switchPart(100.0f, 30.0f), switchPart(100.0f, 30.0f),
                                                    switchPart(100.0f, 30.0f), switchPart(40.0f, 30.0f));
        made->setPosition(Vec2(300.0f, 300.0f));
        made->addTargetWithActionForControlEvents(
            &events, static_cast<Control::ActionHandler>(&SwitchEvents::heard), Control::VALUE_UPDATED);
        scene->addChild(made);
        return made;
    }

    // The strip's current offset: 0 when fully on, -80 when fully off, and in between while it is
    // dragged or animated.
    float slide(ControlSwitch* control) const { return control->getSwitchSprite()->getSliderXPosition(); }

    // The switch sends here for the rest of the test, so this has to outlive placedSwitch.
    SwitchEvents events;
};

// The thumb is centred on the seam between the two images, at x 100 plus the offset. Fully off it
// has to sit at x 20, half its width from the left edge, hence the offset of 20 - 100 = -80.
TEST_F(ControlSwitchTest, TheStripSlidesBetweenItsOffsets) {
    ControlSwitch* control = placedSwitch();
    EXPECT_TRUE(control->isOn());
    EXPECT_FLOAT_EQ(control->getSwitchSprite()->getOffOffset(), -80.0f);
    EXPECT_FLOAT_EQ(control->getSwitchSprite()->getOnOffset(), 0.0f);
    control->setOn(false);
    EXPECT_FLOAT_EQ(slide(control), -80.0f);
    // Off: the off image shows in the mask, the thumb at its left edge.
    EXPECT_FLOAT_EQ(control->getSwitchSprite()->getOffImage()->getPositionX(), 70.0f);
    // The seam at 100 - 80 = 20, so the thumb covers x 0 .. 40 of the mask.
    EXPECT_FLOAT_EQ(control->getSwitchSprite()->getThumbImage()->getPositionX(), 20.0f);
}

// Without a move in between, a release toggles the switch wherever it lands.
TEST_F(ControlSwitchTest, ATapTogglesOnceAnimated) {
    ControlSwitch* control = placedSwitch();
    began(300.0f, 300.0f);
    ended(300.0f, 300.0f);
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(events.states, (std::vector<bool>{false}));
    // The state and the event come at once while the strip has not moved yet; it slides over the
    // following steps.
    EXPECT_FLOAT_EQ(slide(control), 0.0f);
    steps(14);
    EXPECT_FLOAT_EQ(slide(control), -80.0f);
    // The end of the slide sends nothing more, so a tap is heard once.
    EXPECT_EQ(events.states.size(), 1u);
}

// The middle is x 300. After a move, only the side of the release counts, not the state at the
// start or the distance dragged.
TEST_F(ControlSwitchTest, TheReleaseSideDecidesAfterADrag) {
    ControlSwitch* control = placedSwitch();
    struct Case {
        const char* name;
        bool startOn;
        float releaseX;
        bool cancel;
        bool endsOn;
    };
    const Case cases[] = {
        {"left of the middle turns it off", true, 280.0f, false, false},
        {"right of the middle turns it on", false, 330.0f, false, true},
        {"a cancel acts as an end", true, 260.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // setOn sends an event of its own, so the list is cleared after it and holds only what the
        // drag sends.
        control->setOn(c.startOn);
        events.states.clear();
        began(300.0f, 300.0f);
        // This move is what makes the release count as the end of a drag; without it the release
        // would be a tap and toggle.
        moved(c.releaseX + 1.0f, 300.0f);
        EXPECT_TRUE(control->hasMoved());
        if (c.cancel) {
            // Unlike the slider, which keeps its value on a cancel, the switch settles on the side
            // where the touch was cancelled: x 260 is left of the middle, so off.
            cancelled(c.releaseX, 300.0f);
        } else {
            ended(c.releaseX, 300.0f);
        }
        EXPECT_EQ(control->isOn(), c.endsOn);
        EXPECT_EQ(events.states, (std::vector<bool>{c.endsOn}));
        EXPECT_EQ(control->getSwitchSprite()->getThumbImage()->getColor(), Color3B::WHITE);
        // Lets the slide finish before the next case sets the switch again.
        steps(14);
    }
}

// From the on position the drag asks for 200 to the right and then 200 to the left of the start;
// the offset is held to 0 and to -80.
TEST_F(ControlSwitchTest, DraggingPastAnEndStopsThere) {
    ControlSwitch* control = placedSwitch();
    began(300.0f, 300.0f);
    moved(500.0f, 300.0f);
    EXPECT_FLOAT_EQ(slide(control), 0.0f);
    moved(100.0f, 300.0f);
    EXPECT_FLOAT_EQ(slide(control), -80.0f);
    ended(100.0f, 300.0f);
}

TEST_F(ControlSwitchTest, SetOnAlwaysSends) {
    ControlSwitch* control = placedSwitch();
    // The switch is already on, so neither call changes anything, yet both are heard.
    control->setOn(true);
    control->setOn(true);
    EXPECT_EQ(events.states, (std::vector<bool>{true, true}));
}

TEST_F(ControlSwitchTest, ADisabledSwitchIsDimmedAndKeepsItsState) {
    ControlSwitch* control = placedSwitch();
    // Disabling dims the switch but leaves getState alone, so code that needs to know whether it
    // is enabled cannot rely on the state changing.
    const int state = control->getState();
    control->setEnabled(false);
    EXPECT_EQ(control->getSwitchSprite()->getOpacity(), 128);
    EXPECT_EQ(control->getState(), state);
    began(300.0f, 300.0f);
    ended(300.0f, 300.0f);
    EXPECT_TRUE(control->isOn());
    EXPECT_TRUE(events.states.empty());
}

// Tries the first and the last part as null and expects the refusal to be logged under the init
// method's name.
TEST_F(ControlSwitchTest, MissingPartsAreRefused) {
    test::LogCapture logs;
    EXPECT_EQ(ControlSwitch::create(nullptr, switchPart(1, 1), switchPart(1, 1), switchPart(1, 1)), nullptr);
    EXPECT_EQ(ControlSwitch::create(switchPart(1, 1), switchPart(1, 1), switchPart(1, 1), nullptr), nullptr);
    EXPECT_TRUE(logs.contains("ControlSwitch::initWithMaskSprite"));
}

}  // namespace
}  // namespace lark
