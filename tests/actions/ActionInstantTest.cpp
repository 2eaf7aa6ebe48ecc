/*
 * Checks the actions that take no time: visibility, placing, removal from the parent and the two
 * kinds of callback. Some tests start and step an action by hand, others add it to the fixture's
 * manager, where nothing happens until the next update. Sequences show when an instant action gets
 * its turn among others, and reference counts and destroyed flags show who still holds a node or a
 * selector target.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lark/actions/CallFunc.h"
#include "lark/actions/CallFuncN.h"
#include "lark/actions/DelayTime.h"
#include "lark/actions/Hide.h"
#include "lark/actions/Place.h"
#include "lark/actions/RemoveSelf.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/Show.h"
#include "lark/actions/ToggleVisibility.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::ProbeAction;
using test::TrackedNode;

// Derives from Ref because the selector forms take a counted target, and the tests read its
// reference count to see who holds it.
class Counter : public Ref {
public:
    void tick() { ++calls; }
    void seeNode(Node* node) { seen = node; }
    int calls = 0;
    Node* seen = nullptr;
};

class InstantActionTest : public ActionFixture {
protected:
    // A node driven by the test's own manager, so cleanup stops its actions
    // there.
    Node* makeNode() {
        Node* node = TrackedNode::create();
        node->setActionManager(manager);
        return node;
    }
};

TEST_F(InstantActionTest, VisibilityEffectsApplyOnTheFirstUpdateAndFinishAtOnce) {
    struct Case {
        std::string name;
        std::function<ActionInstant*()> make;
        bool visibleBefore;
        bool visibleAfter;
    };
    // Toggling runs from both states, since one direction alone could not tell it from show or
    // hide. Its reverse is again a toggle, so starting visible it must end hidden.
    const Case cases[] = {
        {"show", [] { return Show::create(); }, false, true},
        {"hide", [] { return Hide::create(); }, true, false},
        {"toggle on", [] { return ToggleVisibility::create(); }, false, true},
        {"toggle off", [] { return ToggleVisibility::create(); }, true, false},
        {"show reversed", [] { return Show::create()->reverse(); }, true, false},
        {"hide reversed", [] { return Hide::create()->reverse(); }, false, true},
        {"toggle reversed", [] { return ToggleVisibility::create()->reverse(); }, true, false},
        {"show cloned", [] { return Show::create()->clone(); }, false, true},
        {"hide cloned", [] { return Hide::create()->clone(); }, true, false},
    };
    for (const Case& c : cases) {
        Node* node = makeNode();
        node->setVisible(c.visibleBefore);
        ActionInstant* action = c.make();
        ASSERT_NE(action, nullptr) << c.name;
        EXPECT_EQ(action->getDuration(), 0.0f) << c.name;
        manager->addAction(action, node, false);
        EXPECT_EQ(node->isVisible(), c.visibleBefore) << c.name << ": nothing happens on add";
        // With a duration of 0 the first update already completes the action, however short the
        // frame, and the manager drops it in the same call.
        manager->update(0.016f);
        EXPECT_EQ(node->isVisible(), c.visibleAfter) << c.name;
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0) << c.name;
    }
}

TEST_F(InstantActionTest, PlaceAndItsCopiesPutTheNodeAtThePosition) {
    Place* place = Place::create(Vec2(12.0f, -3.0f));
    // Place does not remember where the node was, so its reverse goes to the same position as the
    // action itself.
    for (Place* action : {place, place->clone(), place->reverse()}) {
        Node* node = makeNode();
        action->startWithTarget(node);
        action->step(0.0f);
        EXPECT_EQ(node->getPosition(), Vec2(12.0f, -3.0f));
        EXPECT_TRUE(action->isDone());
    }
}

TEST_F(InstantActionTest, RemoveSelfCleansUpUnlessToldNot) {
    struct Case {
        RemoveSelf* (*make)();
        bool actionsRemoved;
    };
    // The flag says whether the node's actions go as well; without an argument it is true. Clone
    // and reverse have to carry false along, or a copy would stop actions it was told to leave.
    const Case cases[] = {
        {[] { return RemoveSelf::create(); }, true},
        {[] { return RemoveSelf::create(true)->clone(); }, true},
        {[] { return RemoveSelf::create(false); }, false},
        {[] { return RemoveSelf::create(false)->clone(); }, false},
        {[] { return RemoveSelf::create(false)->reverse(); }, false},
    };
    for (const Case& c : cases) {
        Node* parent = makeNode();
        Node* node = makeNode();
        parent->addChild(node);
        // Five seconds long, so after one update of 0.1 it can be gone only if the removal cleaned
        // it up.
        ProbeAction* other = ProbeAction::create(5.0f);
        manager->addAction(other, node, false);
        manager->addAction(c.make(), node, false);
        manager->update(0.1f);
        EXPECT_EQ(node->getParent(), nullptr);
        // RemoveSelf is finished in either case, so the one action left without cleanup is the
        // probe.
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), c.actionsRemoved ? 0 : 1);
        // The node holds the manager and the manager the node while actions run.
        node->stopAllActions();
    }
}

TEST_F(InstantActionTest, RemoveSelfInsideASequenceLetsTheNodeGo) {
    bool destroyed = false;
    Node* parent = makeNode();
    // The test's own reference keeps the parent alive through the drain below; the release at the
    // end matches it.
    parent->retain();
    int calledAfter = 0;
    {
        auto* node = TrackedNode::create(&destroyed);
        node->setActionManager(manager);
        parent->addChild(node);
        manager->addAction(Sequence::create(DelayTime::create(0.2f), RemoveSelf::create(),
                                            CallFunc::create([&calledAfter] { ++calledAfter; }), nullptr),
                           node, false);
    }
    drainPool();  // the parent is now the node's only owner besides the manager
    // The first update starts the clock, so the elapsed times are 0, 0.1, 0.2 and so on, and the
    // delay ends at the third. The remaining updates show that the manager has nothing left to run
    // for the node.
    for (int i = 0; i < 5; ++i) {
        manager->update(0.1f);
    }
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // Lets go of any reference the updates left in the pool, so the flag depends on real owners
    // only.
    drainPool();
    EXPECT_TRUE(destroyed);
    // The removal drops the sequence from the manager, but the update it was
    // in still reaches the call that follows in the same frame.
    EXPECT_EQ(calledAfter, 1);
    parent->release();
}

TEST_F(InstantActionTest, CallFuncRunsOnceWhenASequenceReachesIt) {
    int calls = 0;
    float probeProgressAtCall = -1.0f;
    ProbeAction* move = ProbeAction::create(1.0f);
    Node* node = makeNode();
    // Capturing by reference is fine here because the manager is updated only inside this test,
    // while the locals exist. The closing nullptr ends the argument list.
    manager->addAction(Sequence::create(move, CallFunc::create([&] {
                                            ++calls;
                                            probeProgressAtCall = move->updates.back();
                                        }),
                                        nullptr),
                       node, false);
    for (int i = 0; i < 3; ++i) {
        manager->update(0.5f);
        // Elapsed time is 0, 0.5 and 1 after the three updates, so only the last one reaches the
        // call.
        EXPECT_EQ(calls, i == 2 ? 1 : 0) << "step " << i;
    }
    // The sequence has to bring the earlier action to progress 1 before it starts the next, so the
    // callback already finds the finished value.
    EXPECT_EQ(probeProgressAtCall, 1.0f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(InstantActionTest, SequenceOfInstantsAppliesEachInOrder) {
    Node* node = makeNode();
    node->setVisible(false);
    std::string order;
    manager->addAction(
        Sequence::create(Show::create(), CallFunc::create([&] { order += "a"; }),
                         Place::create(Vec2(4.0f, 5.0f)),
                         CallFunc::create([&] { order += node->isVisible() ? "b" : "x"; }), nullptr),
        node, false);
    manager->update(0.016f);
    // Nothing may happen on this second update; a callback run twice would make the string longer
    // than ab.
    manager->update(0.016f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getPosition(), Vec2(4.0f, 5.0f));
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(InstantActionTest, CallFuncFormsAndTheirClones) {
    auto* counter = new Counter();
    // The cast turns a member function of Counter into the general selector type, which is valid
    // because Counter derives from Ref.
    CallFunc* bySelector = CallFunc::create(counter, static_cast<SEL_CallFunc>(&Counter::tick));
    ASSERT_NE(bySelector, nullptr);
    // One reference belongs to the test and one to the action; the clone takes another, which
    // makes 3.
    EXPECT_EQ(counter->getReferenceCount(), 2u);
    CallFunc* clone = bySelector->clone();
    EXPECT_EQ(clone->getSelectorTarget(), counter);
    EXPECT_EQ(counter->getReferenceCount(), 3u);
    int calls = 0;
    CallFunc* byFunction = CallFunc::create([&calls] { ++calls; });
    // Each counter is reached three times: by the action, its clone and its reverse. The last
    // entry holds an empty function, and stepping it must simply do nothing, since calling an
    // empty std::function throws.
    for (CallFunc* action : {bySelector, clone, bySelector->reverse(), byFunction, byFunction->clone(),
                             byFunction->reverse(), CallFunc::create(std::function<void()>())}) {
        action->startWithTarget(makeNode());
        action->step(0.0f);
    }
    EXPECT_EQ(counter->calls, 3);
    EXPECT_EQ(calls, 3);
    // Destroying the pooled actions must give back each reference they took, which leaves the
    // test's own.
    drainPool();
    EXPECT_EQ(counter->getReferenceCount(), 1u);
    counter->release();
}

TEST_F(InstantActionTest, CallFuncNPassesTheNodeTheActionRunsOn) {
    auto* counter = new Counter();
    Node* node = makeNode();
    Node* seenByFunction = nullptr;
    CallFuncN* byFunction = CallFuncN::create([&seenByFunction](Node* n) { seenByFunction = n; });
    CallFuncN* bySelector = CallFuncN::create(counter, static_cast<SEL_CallFuncN>(&Counter::seeNode));
    // Only the clones run, so this also shows that a copy carries its function or its selector and
    // target.
    for (CallFuncN* action : {byFunction->clone(), bySelector->clone()}) {
        action->startWithTarget(node);
        action->step(0.0f);
    }
    EXPECT_EQ(seenByFunction, node);
    EXPECT_EQ(counter->seen, node);
    drainPool();
    counter->release();
}

TEST_F(InstantActionTest, SelectorFormRefusesNulls) {
    test::LogCapture logs;
    auto* counter = new Counter();
    EXPECT_EQ(CallFunc::create(nullptr, static_cast<SEL_CallFunc>(&Counter::tick)), nullptr);
    EXPECT_EQ(CallFunc::create(counter, nullptr), nullptr);
    EXPECT_EQ(CallFuncN::create(nullptr, static_cast<SEL_CallFuncN>(&Counter::seeNode)), nullptr);
    EXPECT_TRUE(logs.contains("CallFunc::initWithTarget error: selector target or selector is nullptr!"));
    EXPECT_TRUE(logs.contains("CallFuncN::initWithTarget error: selector target or selector is nullptr!"));
    // A refused create must not keep a reference to the target it was given.
    EXPECT_EQ(counter->getReferenceCount(), 1u);
    counter->release();
}

// These actions are updated without having been started. Place has no log line checked here; it
// only has to return without touching a node.
TEST_F(InstantActionTest, UpdateWithoutATargetOnlyLogs) {
    test::LogCapture logs;
    Show::create()->update(1.0f);
    Place::create(Vec2(1.0f, 1.0f))->update(1.0f);
    RemoveSelf::create()->update(1.0f);
    EXPECT_TRUE(logs.contains("Show::update error: the action has no target"));
    EXPECT_TRUE(logs.contains("RemoveSelf::update error: the action has no target"));
}

TEST_F(InstantActionTest, ScriptSideCanTakeOverTheStep) {
    for (bool handled : {true, false}) {
        scriptEvents.clear();
        // The engine answers with this flag: true means the script has dealt with the step and the
        // action's own effect is skipped, false lets Show go on and make the node visible.
        installEngine(kScriptTypeJavascript)->handled = handled;
        Show* show = Show::create();
        Node* node = makeNode();
        node->setVisible(false);
        show->startWithTarget(node);
        show->step(0.016f);
        ASSERT_EQ(scriptEvents.size(), 1u);
        EXPECT_EQ(scriptEvents[0].action, show);
        // An action without duration reports progress 1 on its first step, not the 0.016 seconds
        // passed in.
        EXPECT_EQ(scriptEvents[0].progress, 1.0f);
        EXPECT_EQ(node->isVisible(), !handled);
        // Taken out again on each pass, so that neither the next pass nor a later test runs with
        // this engine.
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
}

}  // namespace
}  // namespace lark
