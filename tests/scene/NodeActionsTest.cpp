/*
 * Checks how nodes pass their actions on to the action manager and when those actions step. Most
 * tests attach a counting action to a node, enter or leave the node by hand, advance the manager
 * by one frame and read the step count. Actions are accepted at any time but stay paused until
 * their node has entered. Others check that cleanup, removal, a change of manager and a director
 * reset let go of actions, since a running action keeps its node alive.
 */
#include <gtest/gtest.h>

#include "lark/actions/ActionInterval.h"
#include "lark/base/Scheduler.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "tests/scene/NodeTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// Counts its steps.
class CountingAction : public ActionInterval {
public:
    // The action comes back autoreleased, so a test that doesn't run it owes no release.
    static CountingAction* create(float duration, int32_t tag = Action::kInvalidTag, uint32_t flags = 0) {
        auto* action = new CountingAction();
        action->initWithDuration(duration);
        action->setTag(tag);
        action->setFlags(flags);
        action->autorelease();
        return action;
    }
    // Counts before handing on to the base class, which still advances the action's time. A
    // duration of 10 seconds keeps the action from finishing within the few frames a test runs.
    void step(float dt) override {
        ++steps;
        ActionInterval::step(dt);
    }
    int steps = 0;
};

class NodeActionsTest : public test::NodeFixture {
protected:
    // Drives the manager directly, without the scheduler, so that exactly one step can be expected
    // of each unpaused action.
    void frame() { director->getActionManager()->update(1.0f / 60); }
};

TEST_F(NodeActionsTest, RunActionWaitsForTheNodeToEnterAndExitPausesIt) {
    Node* node = Node::create();
    CountingAction* action = CountingAction::create(10.0f);
    EXPECT_EQ(node->runAction(action), action);
    // The target is set as soon as the action is added, and the action counts as running although
    // it is still paused.
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    frame();
    EXPECT_EQ(action->steps, 0);
    node->onEnter();
    frame();
    EXPECT_EQ(action->steps, 1);
    node->onExit();
    frame();
    EXPECT_EQ(action->steps, 1);
}

// Nodes and the manager hold each other while actions run: the director's
// reset must drop the actions of nodes that were never in a scene, or both
// would outlive it.
TEST_F(NodeActionsTest, DirectorResetDropsActionsOfNodesOutsideTheScene) {
    Node* node = Node::create();
    node->retain();
    // The count includes the pool's reference and the one just taken by retain(), so the test can
    // tell apart which references the reset gives up.
    const uint32_t held = node->getReferenceCount();
    node->runAction(CountingAction::create(10.0f));
    EXPECT_EQ(node->getReferenceCount(), held + 1);
    ActionManager* manager = director->getActionManager();
    // Keeps the old manager alive past the reset, so that it can still be asked about the node.
    manager->retain();

    director->end();
    director->mainLoop();
    // Fetches the director again, so that the fixture doesn't go on with a pointer from before the
    // reset.
    director = Director::getInstance();
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    // The action's reference went, and so did the pool's: the end drains
    // what was let go before the caches go.
    EXPECT_EQ(node->getReferenceCount(), held - 1);
    node->release();
    manager->release();
}

TEST_F(NodeActionsTest, RunActionOnARunningNodeStepsAtOnce) {
    Node* node = Node::create();
    node->onEnter();
    CountingAction* action = CountingAction::create(10.0f);
    node->runAction(action);
    frame();
    EXPECT_EQ(action->steps, 1);
    node->onExit();
}

TEST_F(NodeActionsTest, EnteringAParentResumesTheChildrensActions) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    CountingAction* action = CountingAction::create(10.0f);
    child->runAction(action);
    // Only the parent is entered here. Entering passes down to the child, and that resumes the
    // child's action.
    parent->onEnter();
    frame();
    EXPECT_EQ(action->steps, 1);
    parent->onExit();
}

TEST_F(NodeActionsTest, CleanupStopsTheActionsOfTheWholeSubtree) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->runAction(CountingAction::create(10.0f));
    child->runAction(CountingAction::create(10.0f));
    parent->cleanup();
    EXPECT_EQ(parent->getNumberOfRunningActions(), 0);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0);
}

TEST_F(NodeActionsTest, RemovingAChildWithCleanupStopsItsActions) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->onEnter();
    child->runAction(CountingAction::create(10.0f));
    // Removal drops the parent's reference, so the test holds its own while it reads the child's
    // count.
    child->retain();
    parent->removeChild(child, true);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0);
    child->release();
    parent->onExit();
}

TEST_F(NodeActionsTest, StopOperationsForwardForThisNodeOnly) {
    Node* node = Node::create();
    Node* other = Node::create();
    // The first action with tag 5 carries a different flag from the others. stopActionByTag must
    // take this one, the first match in order of adding; otherwise the flag 0b10 below would not
    // clear the node.
    CountingAction* tagged = CountingAction::create(1.0f, 5, 0b01);
    node->runAction(tagged);
    node->runAction(CountingAction::create(1.0f, 5, 0b10));
    node->runAction(CountingAction::create(1.0f, 6, 0b10));
    other->runAction(CountingAction::create(1.0f, 5, 0b10));

    EXPECT_EQ(node->getActionByTag(5), tagged);
    EXPECT_EQ(node->getNumberOfRunningActionsByTag(5), 2);
    node->stopActionByTag(5);
    EXPECT_EQ(node->getNumberOfRunningActionsByTag(5), 1);
    // Flags match by shared bits, so 0 matches nothing and both remaining actions stay.
    node->stopActionsByFlags(0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2);
    node->stopActionsByFlags(0b10);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1);

    CountingAction* single = CountingAction::create(1.0f, 7);
    node->runAction(single);
    node->runAction(CountingAction::create(1.0f, 7));
    // Stops by identity: the other action with tag 7 goes on running until stopAllActionsByTag.
    node->stopAction(single);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    node->stopAllActionsByTag(7);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    other->stopAllActions();
    EXPECT_EQ(other->getNumberOfRunningActions(), 0);
}

TEST_F(NodeActionsTest, NewActionManagerDropsTheOldOnesActions) {
    Node* node = Node::create();
    node->runAction(CountingAction::create(1.0f));
    auto* manager = new ActionManager();
    node->setActionManager(manager);
    // Gives up the creator's reference. The node holds its own, which is why the manager can still
    // be used below.
    manager->release();
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    node->runAction(CountingAction::create(1.0f));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    // Without a manager the node still answers queries, with a count of 0 and a null action.
    node->setActionManager(nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(node->getActionByTag(1), nullptr);
}

TEST_F(NodeActionsTest, NullActionIsRefusedWithALogLine) {
    Node* node = Node::create();
    test::LogCapture logs;
    EXPECT_EQ(node->runAction(nullptr), nullptr);
    EXPECT_TRUE(logs.contains("Node::runAction: the action is null"));
}

TEST_F(NodeActionsTest, DirectorFramesStepTheActionsOfTheRunningScene) {
    Node* node = Node::create();
    node->onEnter();
    CountingAction* action = CountingAction::create(10.0f);
    node->runAction(action);
    // Ticks the scheduler instead of calling frame(), which shows that the manager is hooked up to
    // it and steps from there.
    director->getScheduler()->update(1.0f / 60);
    EXPECT_EQ(action->steps, 1);
    node->onExit();
}

}  // namespace
}  // namespace lark
