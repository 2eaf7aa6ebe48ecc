// The control button: per-state titles, colours, labels and backgrounds
// with their fallback to the idle state, the layout around the title, the
// zoom while pressed and the touch sequences it sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/EventListenerTouch.h"
#include "lark/base/LabelProtocol.h"
#include "lark/extensions/ControlButton.h"
#include "lark/text/Label.h"
#include "lark/ui/Scale9Sprite.h"
#include "tests/extensions/ExtensionTouchTest.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using extension::Control;
using extension::ControlButton;

// A title of a fixed size that keeps its text: the layout can be checked
// without a font.
class FixedTitle : public Node, public LabelProtocol {
public:
    // The size is set once here and never derived from the text, which keeps the expected layout
    // numbers independent of fonts.
    static FixedTitle* create(const Size& size) {
        auto* title = new FixedTitle();
        title->init();
        title->setContentSize(size);
        title->autorelease();
        return title;
    }
    // Changes the text and leaves the content size alone, so a new title does not move the layout.
    void setString(const std::string& text) override { _text = text; }
    const std::string& getString() const override { return _text; }

private:
    std::string _text = "title";
};

// Derives from Ref because a pointer to its member is cast to Control::ActionHandler, which the
// button calls on a Ref target. The events are kept as ints in order of arrival, so a whole
// sequence can be compared at once.
class ButtonEvents : public Ref {
public:
    void heard(Ref* /*sender*/, Control::EventFlag event) { events.push_back(static_cast<int>(event)); }
    std::vector<int> events;
};

class ControlButtonTest : public test::ExtensionTouchTest {
protected:
    // The base SetUp comes first, since the listener below is registered with the fixture's
    // dispatcher.
    void SetUp() override {
        test::ExtensionTouchTest::SetUp();
        auto* below = EventListenerTouchOneByOne::create();
        // Counts the touches that get past the button. Returning false leaves the touch unclaimed,
        // so the listener watches without taking part and sees no later move or end.
        below->onTouchBegan = [this](Touch*, Event*) {
            ++reachedBelow;
            return false;
        };
        dispatcher->addEventListenerWithFixedPriority(below, 1);
    }

    // A button of a 100 x 20 title on an empty background, centred on
    // (200, 200), hearing every event.
    ControlButton* placedButton() {
        ControlButton* button =
            ControlButton::create(FixedTitle::create(Size(100.0f, 20.0f)), ui::Scale9Sprite::create());
        button->setPosition(Vec2(200.0f, 200.0f));
        button->addTargetWithActionForControlEvents(
            &events, static_cast<Control::ActionHandler>(&ButtonEvents::heard), 0x1FF);
        scene->addChild(button);
        return button;
    }

    ButtonEvents events;
    int reachedBelow = 0;
};

// A margin counts on both sides of the title: 100 + 2 * 8 = 116 wide and 20 + 2 * 2 = 24 high.
TEST_F(ControlButtonTest, TheBackgroundFitsTheTitleWithItsMargins) {
    ControlButton* button = placedButton();
    // Margins 8 and 2 around 100 x 20.
    EXPECT_TRUE(button->getBackgroundSprite()->getContentSize().equals(Size(116.0f, 24.0f)));
    EXPECT_TRUE(button->getContentSize().equals(Size(116.0f, 24.0f)));
    // The new margins take effect inside the call: 100 + 2 * 10 = 120 and 20 + 2 * 5 = 30.
    button->setMargins(10, 5);
    EXPECT_TRUE(button->getContentSize().equals(Size(120.0f, 30.0f)));
    // A preferred size stops the fitting and reaches every background.
    button->setPreferredSize(Size(200.0f, 50.0f));
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_TRUE(button->getContentSize().equals(Size(200.0f, 50.0f)));
    // A zero size means no preference and turns the fitting to the title back on.
    button->setPreferredSize(Size::ZERO);
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
}

TEST_F(ControlButtonTest, StatesWithoutTheirOwnEntriesShowStateOnes) {
    ControlButton* button = placedButton();
    button->setTitleForState("Go", Control::IDLE);
    // LIT gets a colour but no title, label or background. The fallback must work for each kind of
    // entry by itself: the colour is LIT's own while the rest comes from IDLE.
    button->setTitleColorForState(Color3B(255, 0, 0), Control::LIT);
    Node* idleLabel = button->getTitleLabelForState(Control::IDLE);
    button->setHighlighted(true);
    EXPECT_EQ(button->getState(), Control::LIT);
    EXPECT_EQ(button->getCurrentTitle(), "Go");
    EXPECT_EQ(button->getCurrentTitleColor(), Color3B(255, 0, 0));
    EXPECT_EQ(button->getTitleLabel(), idleLabel);
    EXPECT_EQ(button->getBackgroundSpriteForState(Control::LIT),
              button->getBackgroundSpriteForState(Control::IDLE));
    // An empty title removes the state's own.
    button->setTitleForState("Lit", Control::LIT);
    // The button is still highlighted, so a title set for LIT shows at once, without a change of
    // state.
    EXPECT_EQ(button->getCurrentTitle(), "Lit");
    button->setTitleForState("", Control::LIT);
    EXPECT_EQ(button->getCurrentTitle(), "Go");
}

TEST_F(ControlButtonTest, NullClearsAStateEntryInsteadOfStoringIt) {
    ControlButton* button = placedButton();
    FixedTitle* litTitle = FixedTitle::create(Size(40.0f, 10.0f));
    button->setTitleLabelForState(litTitle, Control::LIT);
    EXPECT_EQ(button->getTitleLabelForState(Control::LIT), litTitle);
    button->setTitleLabelForState(nullptr, Control::LIT);
    EXPECT_EQ(button->getTitleLabelForState(Control::LIT), button->getTitleLabelForState(Control::IDLE));
    // Clearing the entry must also take the label out of the button. A label left as a child would
    // still be drawn over the idle one.
    EXPECT_EQ(litTitle->getParent(), nullptr);

    ui::Scale9Sprite* litBackground = ui::Scale9Sprite::create();
    button->setBackgroundSpriteForState(litBackground, Control::LIT);
    button->setBackgroundSpriteForState(nullptr, Control::LIT);
    EXPECT_EQ(button->getBackgroundSpriteForState(Control::LIT),
              button->getBackgroundSpriteForState(Control::IDLE));
    // Going into the cleared state is the real test: a stored null would now be picked as the
    // current label or background instead of falling back to IDLE.
    button->setHighlighted(true);
    EXPECT_NE(button->getTitleLabel(), nullptr);
    EXPECT_NE(button->getBackgroundSprite(), nullptr);
}

TEST_F(ControlButtonTest, ATitleSizeForALabelLessStateChangesStateOnesLabel) {
    ControlButton* button = ControlButton::create("Play", "Arial", 12.0f);
    ASSERT_NE(button, nullptr);
    // LIT has no label of its own, so the size goes to the label it falls back to. The idle label
    // therefore grows from 12 to 20, and both states report 20.
    button->setTitleTTFSizeForState(20.0f, Control::LIT);
    auto* idle = dynamic_cast<Label*>(button->getTitleLabelForState(Control::IDLE));
    ASSERT_NE(idle, nullptr);
    EXPECT_FLOAT_EQ(idle->getSystemFontSize(), 20.0f);
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(Control::LIT), 20.0f);
    EXPECT_EQ(button->getTitleTTFForState(Control::IDLE), "Arial");
    // A new font makes a new 12-point label for the state.
    button->setTitleTTFForState("Helvetica", Control::LIT);
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(Control::LIT), 12.0f);
    // LIT now has a label of its own, so the two sizes are separate: 12 for LIT, while IDLE keeps
    // the 20 set earlier.
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(Control::IDLE), 20.0f);
    // A label that is not a Label has no font facts.
    button->setTitleLabelForState(FixedTitle::create(Size(1.0f, 1.0f)), Control::INACTIVE);
    EXPECT_EQ(button->getTitleTTFForState(Control::INACTIVE), "");
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(Control::INACTIVE), 0.0f);
    EXPECT_EQ(button->getTitleBMFontForState(Control::INACTIVE), "");
}

TEST_F(ControlButtonTest, PressingZoomsUnlessSelectedAndReleasingZoomsBack) {
    ControlButton* button = placedButton();
    began(200.0f, 200.0f);
    // The zoom is an action that runs over several frames. Four steps let it finish, so the exact
    // end value can be compared.
    steps(4);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    ended(200.0f, 200.0f);
    steps(4);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);

    // The same press is repeated on a selected button, where the scale has to stay at 1. The
    // closing ended call keeps the touch from staying open.
    button->setSelected(true);
    began(200.0f, 200.0f);
    steps(4);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    ended(200.0f, 200.0f);
}

TEST_F(ControlButtonTest, TouchSequencesSendTheirEvents) {
    ControlButton* button = placedButton();
    struct Case {
        const char* name;
        std::vector<Vec2> moves;
        Vec2 end;
        std::vector<int> events;
    };
    // The button covers 116 x 24 around (200, 200), that is x from 142 to 258 and y from 188 to
    // 212. So (210, 205) lies within it and (400, 400) well outside.
    const Vec2 inside(210.0f, 205.0f);
    const Vec2 outside(400.0f, 400.0f);
    const Case cases[] = {
        {"out and let go outside",
         {outside},
         outside,
         {Control::PRESS_DOWN, Control::MOVE_OUT_OF, Control::LIFT_OUTSIDE}},
        {"out and back in",
         {outside, outside, inside, inside},
         inside,
         {Control::PRESS_DOWN, Control::MOVE_OUT_OF, Control::MOVE_OUTSIDE, Control::MOVE_INTO,
          Control::MOVE_WITHIN, Control::LIFT_WITHIN}},
    };
    // Which move event is sent depends on the previous position as well as the new one. In the
    // second case, out, out, in, in gives MOVE_OUT_OF, MOVE_OUTSIDE, MOVE_INTO and MOVE_WITHIN.
    // The recorder is shared, so it is cleared for each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.events.clear();
        began(200.0f, 200.0f);
        EXPECT_TRUE(button->isPushed());
        for (const Vec2& at : c.moves) {
            moved(at.x, at.y);
        }
        ended(c.end.x, c.end.y);
        EXPECT_FALSE(button->isPushed());
        EXPECT_EQ(events.events, c.events);
    }
    events.events.clear();
    began(200.0f, 200.0f);
    // A cancelled touch ends the press with its own event and no lift event, although it is over
    // the button, and must still undo the highlight.
    cancelled(200.0f, 200.0f);
    EXPECT_EQ(events.events, (std::vector<int>{Control::PRESS_DOWN, Control::PRESS_CANCELLED}));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ControlButtonTest, ADisabledButtonSendsNothing) {
    ControlButton* button = placedButton();
    button->setEnabled(false);
    EXPECT_EQ(button->getState(), Control::INACTIVE);
    began(200.0f, 200.0f);
    ended(200.0f, 200.0f);
    EXPECT_TRUE(events.events.empty());
    // The disabled button does not swallow the touch either: it goes on to the listener below,
    // which counts its one beginning.
    EXPECT_EQ(reachedBelow, 1);
}

TEST_F(ControlButtonTest, FactoriesRefuseWhatCannotMakeAButton) {
    test::LogCapture logs;
    EXPECT_EQ(ControlButton::create(nullptr, ui::Scale9Sprite::create()), nullptr);
    EXPECT_EQ(ControlButton::create(FixedTitle::create(Size(1.0f, 1.0f)), nullptr), nullptr);
    // A plain node has no text to show.
    EXPECT_EQ(ControlButton::create(Node::create(), ui::Scale9Sprite::create(), false), nullptr);
    // The cast picks the overload that takes a background, as a bare nullptr would not say which
    // one is meant.
    EXPECT_EQ(ControlButton::create(static_cast<ui::Scale9Sprite*>(nullptr)), nullptr);
    EXPECT_TRUE(logs.contains("ControlButton::initWithLabelAndBackgroundSprite"));
    // Called without arguments, the factory does make a button, with a Helvetica label for the
    // idle state. An empty button is allowed; an explicit null is not.
    ControlButton* empty = ControlButton::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTitleTTFForState(Control::IDLE), "Helvetica");
}

}  // namespace
}  // namespace lark
