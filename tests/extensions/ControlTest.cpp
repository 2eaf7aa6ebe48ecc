// The control base: target-action pairs per event bit, in the order they
// were registered, their removal, the state the flags set, dispatches whose
// callbacks change the pairs or release the control, and the colour and
// rectangle helpers against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lark/base/ScriptEngineProtocol.h"
#include "lark/extensions/Control.h"
#include "lark/extensions/ControlSupport.h"
#include "lark/extensions/Invocation.h"
#include "tests/extensions/ExtensionTouchTest.h"

namespace lark {
namespace {

using extension::ColourHSV;
using extension::ColourRGBA;
using extension::Control;
using extension::ControlSupport;

// A target that notes "<name>:<bit>" for each call in a shared journal.
class NotedTarget : public Ref {
public:
    // The journal is borrowed, not owned: it must outlive the target, and several targets may
    // share one, so its order is the order of the calls across them.
    NotedTarget(std::string name, std::vector<std::string>* journal)
        : name(std::move(name)), journal(journal) {}

    // The note is written before the hook runs, so the call stays on record even when the hook
    // changes the pairs or releases the control. The event is printed as a number: PRESS_DOWN
    // heard by "first" gives "first:1".
    void heard(Ref* /*sender*/, Control::EventFlag event) {
        journal->push_back(name + ":" + std::to_string(static_cast<int>(event)));
        if (onHeard) {
            onHeard();
        }
    }
    // Leaves the bit out of its note, so two calls for different bits read the same. Tests that
    // expect "first:other" twice tell them apart by position alone.
    void other(Ref* /*sender*/, Control::EventFlag /*event*/) { journal->push_back(name + ":other"); }

    std::string name;
    std::vector<std::string>* journal;
    // Empty unless a test sets it; heard() checks it first, since calling an empty std::function
    // throws.
    std::function<void()> onHeard;
};

// The cast turns a pointer to a NotedTarget member into one of the handler's type. Calling it is
// defined only on an object that really is a NotedTarget, so these two constants must not be
// registered with another kind of target.
const Control::ActionHandler kHeard = static_cast<Control::ActionHandler>(&NotedTarget::heard);
const Control::ActionHandler kOther = static_cast<Control::ActionHandler>(&NotedTarget::other);

class ControlTest : public test::ExtensionTouchTest {
protected:
    // The base must run first, as it replaces the director. A null control is a fatal failure
    // here, and gtest then skips the test body, so the tests use the pointer unchecked.
    void SetUp() override {
        test::ExtensionTouchTest::SetUp();
        control = Control::create();
        ASSERT_NE(control, nullptr);
    }

    // Not owned by the fixture, which never releases it: the autorelease pool does that when the
    // base's TearDown clears it. A test that clears the pool earlier has to retain the control
    // first.
    Control* control = nullptr;
    // Declared before the two targets that take its address, so it is built before them and
    // destroyed after them.
    std::vector<std::string> journal;
    NotedTarget first{"first", &journal};
    NotedTarget second{"second", &journal};
};

TEST_F(ControlTest, EventsGoOutLowestBitFirstEachInRegistrationOrder) {
    // The pair for bit 32 is registered ahead of both pairs for bit 1, so a walk in plain
    // registration order would give "first:32" first. The expected journal has it last: bit 1 with
    // its two pairs in their own order, then bit 32.
    control->addTargetWithActionForControlEvents(&first, kHeard, Control::LIFT_WITHIN);
    control->addTargetWithActionForControlEvents(&second, kHeard, Control::PRESS_DOWN);
    control->addTargetWithActionForControlEvents(&first, kOther, Control::PRESS_DOWN);
    control->sendActionsForControlEvents(Control::PRESS_DOWN | Control::LIFT_WITHIN);
    EXPECT_EQ(journal, (std::vector<std::string>{"second:1", "first:other", "first:32"}));
}

TEST_F(ControlTest, APairRegisteredTwiceRunsTwiceAndOneRemovalTakesBoth) {
    // Registration does not look for duplicates: the same target, action and bit make two entries
    // and so two calls. Removal takes out all entries that match, not just the first.
    control->addTargetWithActionForControlEvents(&first, kHeard, Control::VALUE_UPDATED);
    control->addTargetWithActionForControlEvents(&first, kHeard, Control::VALUE_UPDATED);
    control->sendActionsForControlEvents(Control::VALUE_UPDATED);
    EXPECT_EQ(journal.size(), 2u);
    control->removeTargetWithActionForControlEvents(&first, kHeard, Control::VALUE_UPDATED);
    journal.clear();
    control->sendActionsForControlEvents(Control::VALUE_UPDATED);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ControlTest, RemovalByBitByTargetOrByAction) {
    // Bits 1 and 256, so the mask is 257. Three registrations with it make three pairs on each of
    // the two bits, and a full dispatch gives six notes.
    const int both = Control::PRESS_DOWN | Control::VALUE_UPDATED;
    auto registerAll = [&]() {
        control->addTargetWithActionForControlEvents(&first, kHeard, both);
        control->addTargetWithActionForControlEvents(&first, kOther, both);
        control->addTargetWithActionForControlEvents(&second, kHeard, both);
    };
    // One removal and what it leaves. A null target or a null action matches anything in that
    // place.
    struct Case {
        const char* name;
        Ref* target;
        Control::ActionHandler action;
        int events;
        // The notes of a dispatch of both bits after the removal, those of bit 1 before those of
        // bit 256.
        std::vector<std::string> left;
    };
    // With both null and just bit 256 given, the three pairs of bit 1 stay. Removing by target
    // leaves second's pair on either bit. Removing kHeard from all targets leaves first's kOther
    // pair on either bit, hence the same note twice.
    const Case cases[] = {
        {"null and null empty bit 256 only",
         nullptr,
         nullptr,
         Control::VALUE_UPDATED,
         {"first:1", "first:other", "second:1"}},
        {"a target with any action", &first, nullptr, both, {"second:1", "second:256"}},
        {"an action of any target", nullptr, kHeard, both, {"first:other", "first:other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Control* fresh = Control::create();
        // A new control for each row keeps the pairs left by the row before out of the count.
        // registerAll reads the fixture's member when it is called, so this assignment is what
        // points it at the new control.
        control = fresh;
        registerAll();
        control->removeTargetWithActionForControlEvents(c.target, c.action, c.events);
        journal.clear();
        control->sendActionsForControlEvents(both);
        EXPECT_EQ(journal, c.left);
    }
}

TEST_F(ControlTest, BitsAboveTheNinthAreIgnored) {
    // The mask has sixteen bits set, but pairs are kept for bits 0 to 8 alone, values 1 to 256.
    // The loop finds exactly one invocation under each of the nine.
    control->addTargetWithActionForControlEvents(&first, kHeard, 0xFFFF);
    for (int bit = 0; bit < 9; ++bit) {
        EXPECT_EQ(control->getInvocations(1 << bit).size(), 1u) << bit;
    }
    // Bits 9 and 12, 512 + 4096: both were in the registered mask, yet nothing is called. The full
    // mask below then gives nine calls, one for each bit that is kept.
    control->sendActionsForControlEvents(1 << 9 | 1 << 12);
    EXPECT_TRUE(journal.empty());
    control->sendActionsForControlEvents(0xFFFF);
    EXPECT_EQ(journal.size(), 9u);
}

TEST_F(ControlTest, TheFlagsSetTheStateOnlyThroughEnabled) {
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(control->getState(), Control::IDLE);
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), Control::INACTIVE);
    // Neither flag moves the state away from INACTIVE, and enabling the control again gives IDLE
    // although both are still set. Code that needs to know about selection or highlight cannot
    // read it from getState().
    control->setSelected(true);
    control->setHighlighted(true);
    EXPECT_EQ(control->getState(), Control::INACTIVE);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), Control::IDLE);
    control->setHighlighted(false);
    EXPECT_EQ(control->getState(), Control::IDLE);
}

TEST_F(ControlTest, AHiddenGrandparentHidesTheControl) {
    Node* grandparent = Node::create();
    Node* parent = Node::create();
    grandparent->addChild(parent);
    parent->addChild(control);
    EXPECT_TRUE(control->hasVisibleParents());
    // The control and its parent keep their own visible flags; one hidden node two levels up is
    // enough, so the check must climb the whole chain of parents.
    grandparent->setVisible(false);
    EXPECT_FALSE(control->hasVisibleParents());
}

TEST_F(ControlTest, CallbacksMayChangeThePairsWhileTheyAreCalled) {
    // The first removes everything and adds a new pair: the walk goes on
    // over what was registered when it began.
    first.onHeard = [&]() {
        // This takes away second's pair too, before its turn has come. "second:256" is still
        // expected in the running dispatch, and the pair added on the next line must not be called
        // until a later one.
        control->removeTargetWithActionForControlEvents(nullptr, nullptr, Control::VALUE_UPDATED);
        control->addTargetWithActionForControlEvents(&first, kOther, Control::VALUE_UPDATED);
    };
    control->addTargetWithActionForControlEvents(&first, kHeard, Control::VALUE_UPDATED);
    control->addTargetWithActionForControlEvents(&second, kHeard, Control::VALUE_UPDATED);
    control->sendActionsForControlEvents(Control::VALUE_UPDATED);
    EXPECT_EQ(journal, (std::vector<std::string>{"first:256", "second:256"}));
    journal.clear();
    first.onHeard = nullptr;
    // The pair added during the first dispatch is now the one left on this bit, so a single
    // "first:other" is noted.
    control->sendActionsForControlEvents(Control::VALUE_UPDATED);
    EXPECT_EQ(journal, (std::vector<std::string>{"first:other"}));
}

TEST_F(ControlTest, AControlReleasedByItsOwnCallbackLivesUntilTheDispatchEnds) {
    // The retain has to come before the pool is cleared, or clearing would free the control.
    // Afterwards this reference is the last one, and the callback's release() drops it in the
    // middle of the dispatch.
    control->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // A local copy lets the hook capture the pointer by value, independent of the member that is
    // set to null below.
    Control* released = control;
    first.onHeard = [released]() { released->release(); };
    released->addTargetWithActionForControlEvents(&first, kHeard, Control::VALUE_UPDATED);
    released->addTargetWithActionForControlEvents(&second, kHeard, Control::VALUE_UPDATED);
    // The sanitizer sees a use after free if the control went with the
    // first callback.
    released->sendActionsForControlEvents(Control::VALUE_UPDATED);
    // The object is gone once the dispatch returns, so the member is nulled before anything else
    // could follow it.
    control = nullptr;
    EXPECT_EQ(journal, (std::vector<std::string>{"first:256", "second:256"}));
}

TEST_F(ControlTest, TenThousandTargetsOnOneBit) {
    // Owns the targets until the end of the test body, which comes before TearDown.
    std::vector<std::unique_ptr<NotedTarget>> targets;
    for (int i = 0; i < 10000; ++i) {
        targets.push_back(std::make_unique<NotedTarget>("t", &journal));
        control->addTargetWithActionForControlEvents(targets.back().get(), kHeard, Control::VALUE_UPDATED);
    }
    control->sendActionsForControlEvents(Control::VALUE_UPDATED);
    EXPECT_EQ(journal.size(), 10000u);
    // A null target matches all ten thousand targets through the action they share, in one call.
    // It also empties the list before the vector frees them.
    control->removeTargetWithActionForControlEvents(nullptr, kHeard, Control::VALUE_UPDATED);
    EXPECT_TRUE(control->getInvocations(Control::VALUE_UPDATED).empty());
}

TEST_F(ControlTest, AnInvocationWithoutTargetOrActionDoesNothing) {
    // An invocation can be created with either half missing. callAction() must then skip the call
    // quietly, since calling through a null target or a null member pointer is undefined.
    extension::Invocation* noTarget = extension::Invocation::create(nullptr, kHeard, Control::PRESS_DOWN);
    extension::Invocation* noAction = extension::Invocation::create(&first, nullptr, Control::PRESS_DOWN);
    noTarget->callAction(control);
    noAction->callAction(control);
    EXPECT_TRUE(journal.empty());
}

// Notes the control events a script engine hears.
class ControlEventRecorder : public ScriptEngineProtocol {
public:
    // The mask list is borrowed and must outlive the engine's use; the test declares it ahead of
    // the engine in each turn of its loop.
    ControlEventRecorder(ScriptType type, std::vector<int>* masks) : _type(type), _masks(masks) {}
    ScriptType scriptType() override { return _type; }
    int sendScriptEvent(ScriptEventRecord* event) override {
        // The type is tested before the cast, because data is read as a ControlScriptData for this
        // type alone. The mask is copied out at once, as the record holds just a pointer to it.
        if (event->type == 8) {
            auto* data = static_cast<extension::ControlScriptData*>(event->data);
            _masks->push_back(*data->events);
        }
        return 0;
    }

private:
    ScriptType _type;
    std::vector<int>* _masks;
};

TEST_F(ControlTest, AnEngineOfTheSecondKindHearsEachBitSent) {
    for (ScriptType kind : {kScriptTypeSecondary, kScriptTypeJavascript}) {
        std::vector<int> masks;
        // The manager is shared by the whole process, so the engine is taken out again in the same
        // turn, before the list it writes to goes out of scope.
        ScriptEngineManager::getInstance()->setScriptEngine(new ControlEventRecorder(kind, &masks));
        Control* scripted = Control::create();
        scripted->sendActionsForControlEvents(Control::PRESS_DOWN | Control::LIFT_WITHIN);
        ScriptEngineManager::getInstance()->removeScriptEngine();
        // One record arrives for each bit sent, and each carries the whole mask: 1 + 32 = 33,
        // twice, not 1 and then 32. The JavaScript kind is sent no such record.
        const std::vector<int> expected =
            kind == kScriptTypeSecondary ? std::vector<int>{33, 33} : std::vector<int>{};
        EXPECT_EQ(masks, expected) << static_cast<int>(kind);
    }
}

// --- helpers

TEST(ControlSupportTest, ColourConversionsBothWays) {
    struct Case {
        const char* name;
        ColourRGBA rgb;
        ColourHSV hsv;  // a NaN hue: undefined
    };
    const double nan = std::nan("");
    // Worked example, dark teal: the largest channel is 0.4 and the smallest 0, so v is 0.4 and s
    // is (0.4 - 0) / 0.4 = 1; green and blue tie, which puts the hue midway between 120 and 240,
    // at 180. Grey has no spread between its channels, so s is 0 and no hue exists.
    const Case cases[] = {
        {"red", {1, 0, 0, 1}, {0, 1, 1}},     {"blue", {0, 0, 1, 1}, {240, 1, 1}},
        {"black", {0, 0, 0, 1}, {-1, 0, 0}},  {"grey", {0.5, 0.5, 0.5, 1}, {nan, 0, 0.5}},
        {"yellow", {1, 1, 0, 1}, {60, 1, 1}}, {"dark teal", {0, 0.4, 0.4, 1}, {180, 1, 0.4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColourHSV hsv = ControlSupport::hsvFromRgb(c.rgb);
        // NaN compares unequal even to itself, so EXPECT_NEAR could not accept it and the
        // undefined hue needs its own check.
        if (std::isnan(c.hsv.h)) {
            EXPECT_TRUE(std::isnan(hsv.h));
        } else {
            EXPECT_NEAR(hsv.h, c.hsv.h, 1e-9);
        }
        EXPECT_NEAR(hsv.s, c.hsv.s, 1e-9);
        EXPECT_NEAR(hsv.v, c.hsv.v, 1e-9);
        // Black comes back black from its undefined hue (-1, s 0).
        const ColourRGBA back = ControlSupport::rgbFromHsv(hsv);
        // The way back starts from the computed values, so grey goes in with a NaN hue. With s at
        // 0 the hue must not reach the result: all three channels come back as 0.5.
        EXPECT_NEAR(back.r, c.rgb.r, 1e-9);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-9);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-9);
        EXPECT_EQ(back.a, 1.0);
    }
    // Hue 360 is hue 0.
    const ColourRGBA full = ControlSupport::rgbFromHsv({360, 1, 1});
    // Compared exactly, without a tolerance: 360 has to land in the same sector as 0 and give pure
    // red.
    EXPECT_EQ(full.r, 1.0);
    EXPECT_EQ(full.g, 0.0);
    EXPECT_EQ(full.b, 0.0);
    // Hostile hues give some colour, never a crash.
    for (double hue : {-1e300, -120.0, 1e300, -std::numeric_limits<double>::infinity()}) {
        (void)ControlSupport::rgbFromHsv({hue, 1, 1});
    }
}

TEST(ControlSupportTest, TheUnionOfTwoRectangles) {
    // Rect takes x, y, width and height. The far corners are (10, 10) and (15, 15), so the union
    // runs from (0, 0) to (15, 15).
    EXPECT_TRUE(
        ControlSupport::unionOfRects(Rect(0, 0, 10, 10), Rect(5, 5, 10, 10)).equals(Rect(0, 0, 15, 15)));
    // An empty rectangle still holds its origin.
    EXPECT_TRUE(ControlSupport::unionOfRects(Rect::ZERO, Rect(5, 5, 10, 10)).equals(Rect(0, 0, 15, 15)));
}

}  // namespace
}  // namespace lark
