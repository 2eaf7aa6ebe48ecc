/*
 * Checks how ActionManager files actions under their targets, steps them on update and lets go of
 * both when an action finishes, is removed, or has a target nobody else holds. ProbeAction records
 * its steps, stops and update values, can run a hook from inside a step or a stop, and reports its
 * destruction through a bool. Tests add actions, mostly through run, and then call update once per
 * frame. Those about lifetime drain the pool first, so that objects survive only through the
 * manager or through a retain made by the test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lark/scene/ActionManager.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::ProbeAction;
using test::TrackedNode;
using ::testing::ElementsAre;

class ActionManagerTest : public ActionFixture {
protected:
    // Tag and flags are set before the action is added. The returned pointer carries no reference
    // of its own: after drainPool the action lives only as long as the manager holds it.
    ProbeAction* run(Node* target, float duration = 1.0f, int32_t tag = Action::kInvalidTag,
                     uint32_t flags = 0, bool paused = false) {
        ProbeAction* action = ProbeAction::create(duration);
        action->setTag(tag);
        action->setFlags(flags);
        manager->addAction(action, target, paused);
        return action;
    }
};

TEST_F(ActionManagerTest, AddStartsTheActionAndUpdateStepsIt) {
    Node* node = TrackedNode::create();
    ProbeAction* action = run(node);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);

    manager->update(0.5f);
    manager->update(0.5f);
    // The first update after an action is added counts as time 0, whatever its delta. The second
    // brings 0.5 s of a 1 s duration, which gives 0.5.
    EXPECT_THAT(action->updates, ElementsAre(0.0f, 0.5f));
}

TEST_F(ActionManagerTest, FinishedActionIsStoppedRemovedAndReleased) {
    bool destroyed = false;
    Node* node = TrackedNode::create();
    const uint32_t nodeCount = node->getReferenceCount();
    ProbeAction* action = run(node, 0.5f);
    action->destroyed = &destroyed;
    EXPECT_EQ(node->getReferenceCount(), nodeCount + 1);
    drainPool();  // only the manager holds the action now; the node too
    // Without this reference the manager would be the node's only holder, and update drops such
    // targets. It is also the one reference left in the count checked at the end.
    node->retain();

    // This step only starts the action at time 0, so it is not finished although the delta equals
    // its duration. The next step reaches 0.5 s and ends it; from then on action points to a
    // destroyed object and only the local flag may be read.
    manager->update(0.5f);
    EXPECT_EQ(action->stops, 0);
    manager->update(0.5f);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
}

TEST_F(ActionManagerTest, PausedTargetsAreNotStepped) {
    Node* node = TrackedNode::create();
    ProbeAction* action = run(node, 1.0f, Action::kInvalidTag, 0, true);
    manager->update(0.1f);
    EXPECT_EQ(action->steps, 0);

    manager->resumeTarget(node);
    manager->update(0.1f);
    EXPECT_EQ(action->steps, 1);

    manager->pauseTarget(node);
    manager->update(0.1f);
    EXPECT_EQ(action->steps, 1);
}

TEST_F(ActionManagerTest, AddingToAPausedTargetKeepsItPaused) {
    Node* node = TrackedNode::create();
    run(node, 1.0f, Action::kInvalidTag, 0, true);
    // Pausing belongs to the target, not to the single action. The node is already paused, so
    // passing false here does not wake it.
    ProbeAction* second = run(node, 1.0f, Action::kInvalidTag, 0, false);
    manager->update(0.1f);
    EXPECT_EQ(second->steps, 0);
}

TEST_F(ActionManagerTest, PauseAllReturnsTheTargetsItPausedAndResumeTargetsUndoesIt) {
    Node* a = TrackedNode::create();
    Node* b = TrackedNode::create();
    Node* c = TrackedNode::create();
    ProbeAction* onA = run(a);
    run(b, 1.0f, Action::kInvalidTag, 0, true);
    ProbeAction* onC = run(c);

    // Only targets that this call itself paused are returned, in the order they were added. b was
    // paused before and is left out; otherwise resumeTargets would wake a target that somebody
    // else had paused.
    Vector<Node*> paused = manager->pauseAllRunningActions();
    ASSERT_EQ(paused.size(), 2u);
    EXPECT_EQ(paused.at(0), a);
    EXPECT_EQ(paused.at(1), c);
    manager->update(0.1f);
    EXPECT_EQ(onA->steps + onC->steps, 0);

    manager->resumeTargets(paused);
    manager->update(0.1f);
    EXPECT_EQ(onA->steps + onC->steps, 2);
}

TEST_F(ActionManagerTest, CountsAndLookupsByTag) {
    Node* node = TrackedNode::create();
    Node* other = TrackedNode::create();
    ProbeAction* first = run(node, 1.0f, 3);
    run(node, 1.0f, 3);
    run(node, 1.0f, 4);
    run(other, 1.0f, 3);

    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 3);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(node, 3), 2);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(node, 9), 0);
    // With two actions under tag 3, the lookup gives the one added first.
    EXPECT_EQ(manager->getActionByTag(3, node), first);
    EXPECT_EQ(manager->getActionByTag(9, node), nullptr);
    // A target that never had an action is a valid question: the count is 0 and the lookup gives
    // null.
    Node* stranger = TrackedNode::create();
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(stranger), 0);
    EXPECT_EQ(manager->getActionByTag(3, stranger), nullptr);
}

TEST_F(ActionManagerTest, RemovalsByActionTagAndFlags) {
    struct Case {
        const char* name;
        // A plain function pointer, which lambdas convert to only when they capture nothing. That
        // is why manager, node and action are passed in.
        void (*remove)(ActionManager*, Node*, Action* firstTagged);
        int64_t leftTagged;  // of the two actions with tag 5, flags 0b011 and 0b100
        int64_t leftInAll;   // of the three actions
    };
    // Flags match when they share at least one bit. 0b110 shares 0b010 with 0b011 and 0b100 with
    // 0b100, so both tagged actions go and only the one with flags 0 stays. 0b100 shares nothing
    // with 0b011 and removes one action. A mask of 0 matches nothing, not even the action whose
    // flags are 0.
    const Case cases[] = {
        {"action", [](ActionManager* m, Node*, Action* a) { m->removeAction(a); }, 1, 2},
        {"first by tag", [](ActionManager* m, Node* n, Action*) { m->removeActionByTag(5, n); }, 1, 2},
        {"all by tag", [](ActionManager* m, Node* n, Action*) { m->removeAllActionsByTag(5, n); }, 0, 1},
        {"flags sharing a bit", [](ActionManager* m, Node* n, Action*) { m->removeActionsByFlags(0b110, n); },
         0, 1},
        {"one flag", [](ActionManager* m, Node* n, Action*) { m->removeActionsByFlags(0b100, n); }, 1, 2},
        {"flags 0", [](ActionManager* m, Node* n, Action*) { m->removeActionsByFlags(0, n); }, 2, 3},
        {"null target", [](ActionManager* m, Node*, Action*) { m->removeAllActionsByTag(5, nullptr); }, 2, 3},
        {"all of target", [](ActionManager* m, Node* n, Action*) { m->removeAllActionsFromTarget(n); }, 0, 0},
    };
    for (const Case& c : cases) {
        // The manager is shared by all cases, so each gets a new node; actions left from an
        // earlier case sit under other targets and do not enter the counts.
        Node* node = TrackedNode::create();
        ProbeAction* tagged = run(node, 1.0f, 5, 0b011);
        run(node, 1.0f, 5, 0b100);
        run(node, 1.0f, 6, 0b000);
        c.remove(manager, node, tagged);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(node, 5), c.leftTagged) << c.name;
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), c.leftInAll) << c.name;
    }
}

TEST_F(ActionManagerTest, TagRemovalsSkipActionsFiledUnderAnotherOriginalTarget) {
    Node* node = TrackedNode::create();
    ProbeAction* action = run(node, 1.0f, 5);
    // The action stays filed under node but now names another node as its original target. Removal
    // by tag compares that original target with the node it is given, so the action is kept.
    action->setOriginalTarget(TrackedNode::create());
    manager->removeAllActionsByTag(5, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
}

TEST_F(ActionManagerTest, RemovingTheLastActionReleasesTheTarget) {
    Node* node = TrackedNode::create();
    const uint32_t count = node->getReferenceCount();
    ProbeAction* action = run(node);
    manager->removeAction(action);
    // Outside an update the target is released at once, with no further frame needed.
    EXPECT_EQ(node->getReferenceCount(), count);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionManagerTest, NullArgumentsDoNothing) {
    Node* node = TrackedNode::create();
    manager->addAction(nullptr, node, false);
    manager->addAction(ProbeAction::create(1.0f), nullptr, false);
    manager->removeAction(nullptr);
    manager->removeActionByTag(1, nullptr);
    manager->removeAllActionsFromTarget(nullptr);
    manager->pauseTarget(nullptr);
    manager->resumeTarget(nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(nullptr), 0);
    // Steps the manager once more, to show that the null calls left no entry behind that update
    // would trip over.
    manager->update(0.1f);
}

TEST_F(ActionManagerTest, RunningActionIsNotAddedTwice) {
    Node* node = TrackedNode::create();
    Node* other = TrackedNode::create();
    ProbeAction* action = run(node);
    test::LogCapture logs;
    // Refused for the same target and for another one alike. The target checked below is still
    // node, so the second attempt did not redirect the running action.
    manager->addAction(action, node, false);
    manager->addAction(action, other, false);
    EXPECT_TRUE(logs.contains("ActionManager::addAction: the action is already running"));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 0);
    EXPECT_EQ(action->getTarget(), node);

    // Once it stopped it may run again.
    manager->removeAction(action);
    // The pool has not been drained, so it still holds the action after its removal and the
    // pointer can be used again.
    manager->addAction(action, other, false);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 1);
}

// --- changes made by an action while it is being stepped

TEST_F(ActionManagerTest, ActionRemovingItselfLivesUntilItsStepReturns) {
    bool destroyed = false;
    Node* node = TrackedNode::create();
    ProbeAction* action = run(node);
    ProbeAction* next = run(node);
    action->destroyed = &destroyed;
    // The hook belongs to the action it removes. If removeAction destroyed the action right here,
    // the step would go on running inside a dead object, so the manager has to keep it until the
    // step returns.
    action->onStep = [this, &destroyed](ProbeAction* self) {
        manager->removeAction(self);
        EXPECT_FALSE(destroyed);
    };
    // The pool's reference would also keep the action alive and hide an early release, so it has
    // to go before the update.
    drainPool();
    node->retain();

    manager->update(0.1f);  // the step carries on after the removal
    EXPECT_TRUE(destroyed);
    // The removed action stood before this one in the list, yet its neighbour must still get its
    // step in the same frame.
    EXPECT_EQ(next->steps, 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    manager->update(0.1f);
    EXPECT_EQ(next->steps, 2);
    node->release();
}

TEST_F(ActionManagerTest, ActionStoppingAllOfItsTargetEndsTheTurnAndTheEntry) {
    Node* node = TrackedNode::create();
    const uint32_t count = node->getReferenceCount();
    ProbeAction* first = run(node);
    ProbeAction* second = run(node);
    // count was taken before the first action was added, so count + 1 means that the manager still
    // holds its one reference to the node. It is given back only when the turn is over, as the
    // checks after update show.
    first->onStep = [this, node, count](ProbeAction*) {
        manager->removeAllActionsFromTarget(node);
        // The entry stays until the end of this turn; the node is still held.
        EXPECT_EQ(node->getReferenceCount(), count + 1);
    };
    manager->update(0.1f);
    EXPECT_EQ(second->steps, 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getReferenceCount(), count);
}

TEST_F(ActionManagerTest, RemovingAnEarlierActionDoesNotSkipTheNextOne) {
    Node* node = TrackedNode::create();
    ProbeAction* first = run(node);
    ProbeAction* second = run(node);
    ProbeAction* third = run(node);
    // Removing first moves the later actions one place down: third goes from place 2 to place 1. A
    // walk that simply went on from place 1 to place 2 would miss it.
    second->onStep = [this, first](ProbeAction*) { manager->removeAction(first); };
    manager->update(0.1f);
    EXPECT_EQ(second->steps, 1);
    EXPECT_EQ(third->steps, 1);
}

TEST_F(ActionManagerTest, ActionsAddedDuringAnUpdateRunInThatFrame) {
    Node* node = TrackedNode::create();
    Node* newcomer = TrackedNode::create();
    ProbeAction* same = ProbeAction::create(1.0f);
    ProbeAction* fresh = ProbeAction::create(1.0f);
    ProbeAction* adder = run(node);
    // One action goes to the target being stepped and one to a target the manager did not know
    // yet, so both lists grow while they are walked. The check on steps limits the adding to the
    // first step.
    adder->onStep = [&](ProbeAction* self) {
        if (self->steps == 1) {
            manager->addAction(same, node, false);
            manager->addAction(fresh, newcomer, false);
        }
    };
    manager->update(0.1f);
    EXPECT_EQ(same->steps, 1);
    EXPECT_EQ(fresh->steps, 1);
}

TEST_F(ActionManagerTest, StopThatRemovesTheActionLeaksNothing) {
    bool destroyed = false;
    Node* node = TrackedNode::create();
    ProbeAction* action = run(node, 0.1f);
    action->destroyed = &destroyed;
    // The stop hook asks for the removal of an action that the manager is already ending. Both
    // paths meet on the same object, which must be released once and leave no entry. With a
    // duration of 0.1 s, the first update starts the action and the second one stops it.
    action->onStop = [this](ProbeAction* self) { manager->removeAction(self); };
    drainPool();
    node->retain();
    manager->update(0.1f);
    manager->update(0.1f);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    node->release();
}

TEST_F(ActionManagerTest, RemoveAllActionsDuringAnUpdate) {
    Node* a = TrackedNode::create();
    Node* b = TrackedNode::create();
    ProbeAction* onA = run(a);
    ProbeAction* onB = run(b);
    // Empties the manager while a is being stepped, so the walk must not go on to b. Reading onB
    // afterwards is possible because the pool still holds it.
    onA->onStep = [this](ProbeAction*) { manager->removeAllActions(); };
    manager->update(0.1f);
    EXPECT_EQ(onB->steps, 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(a), 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(b), 0);
}

// --- targets nobody else holds

TEST_F(ActionManagerTest, TargetHeldOnlyByTheManagerIsSteppedOnceMoreAndDropped) {
    // Pausing must not save such a target: its actions make no progress, so they would never
    // finish and the node would never be released. The duration of 10 s rules out that the action
    // simply ended in the one update.
    for (bool paused : {false, true}) {
        bool nodeDestroyed = false;
        bool actionDestroyed = false;
        Node* node = TrackedNode::create(&nodeDestroyed);
        ProbeAction* action = run(node, 10.0f, Action::kInvalidTag, 0, paused);
        action->destroyed = &actionDestroyed;
        drainPool();
        EXPECT_FALSE(nodeDestroyed);

        manager->update(0.1f);
        EXPECT_TRUE(nodeDestroyed) << "paused " << paused;
        EXPECT_TRUE(actionDestroyed) << "paused " << paused;
    }
}

TEST_F(ActionManagerTest, DroppingATargetThatDropsTheNextEntryKeepsTheWalkOnLiveEntries) {
    bool firstDestroyed = false;
    // Declared as TrackedNode, not Node, to reach the onDestroy hook set below.
    auto* first = TrackedNode::create(&firstDestroyed);
    Node* second = TrackedNode::create();
    Node* third = TrackedNode::create();
    run(first);
    run(second);
    ProbeAction* onThird = run(third);
    // second and third get a reference from the test so that update does not drop them as well.
    // first gets none and dies once the manager lets go of it.
    second->retain();
    third->retain();
    // The dying node takes the next entry with it.
    first->onDestroy = [this, second]() { manager->removeAllActionsFromTarget(second); };
    drainPool();

    // Dropping first runs its hook in the middle of the walk and removes the entry of second, the
    // very one due next. A next position remembered from before the drop would be stale; the walk
    // has to carry on with third and step it once.
    manager->update(0.1f);
    EXPECT_TRUE(firstDestroyed);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(second), 0);
    EXPECT_EQ(onThird->steps, 1);
    second->release();
    third->release();
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesTargetsAndActions) {
    bool nodeDestroyed = false;
    bool actionDestroyed = false;
    Node* node = TrackedNode::create(&nodeDestroyed);
    run(node)->destroyed = &actionDestroyed;
    drainPool();
    manager->release();
    // Replaces the released manager, so that the fixture's pointer refers to a live object again.
    manager = new ActionManager();
    EXPECT_TRUE(nodeDestroyed);
    EXPECT_TRUE(actionDestroyed);
}

}  // namespace
}  // namespace lark

namespace lark {
namespace {

// An action that steps the manager stepping it (a call-function action's
// script does that): the nested step is refused with one line, each action
// is stepped once in the frame, and the next frames go on.
TEST_F(ActionManagerTest, AStepFromInsideAStepIsRefusedWithOneLine) {
    test::LogCapture logs;
    Node* node = TrackedNode::create();
    ProbeAction* caller = run(node);
    ProbeAction* other = run(node);
    // If the nested call were let through, both actions would be stepped again within the frame
    // and their update lists would hold extra values.
    caller->onStep = [this](ProbeAction*) { manager->update(0.5f); };
    manager->update(0.0f);
    manager->update(0.5f);
    EXPECT_THAT(caller->updates, ElementsAre(0.0f, 0.5f));
    EXPECT_THAT(other->updates, ElementsAre(0.0f, 0.5f));
    const std::vector<std::string> lines = logs.lines();
    // The hook calls update once in each of the two frames, so exactly two lines are expected.
    // Other log lines are not counted.
    EXPECT_EQ(2, std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                  return line.find("ActionManager::update: called from inside its own update; refused") !=
                         std::string::npos;
              }));
    // With the hook gone, a normal frame follows. 0.5 + 0.25 gives 0.75, so the refused steps
    // added no time and the manager does not still believe it is inside an update.
    caller->onStep = nullptr;
    manager->update(0.25f);
    EXPECT_THAT(other->updates, ElementsAre(0.0f, 0.5f, 0.75f));
}

}  // namespace
}  // namespace lark
