/*
 * Checks that a TargetedAction plays its inner action on a forced node, whichever node the outer
 * action is started on. Probe actions record the updates and stops they receive, and reference
 * counts on the nodes show who holds the forced one. Some tests drive startWithTarget, update and
 * stop by hand, while one goes through the action manager inside a sequence.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lark/actions/CallFuncN.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/TargetedAction.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::ProbeAction;
using test::TrackedNode;
using ::testing::ElementsAre;

class TargetedActionTest : public ActionFixture {};

TEST_F(TargetedActionTest, InnerActionRunsOnTheForcedTarget) {
    Node* runner = TrackedNode::create();
    Node* forced = TrackedNode::create();
    ProbeAction* inner = ProbeAction::create(2.0f);
    TargetedAction* targeted = TargetedAction::create(forced, inner);
    ASSERT_NE(targeted, nullptr);
    EXPECT_FLOAT_EQ(targeted->getDuration(), 2.0f);
    // One reference comes from creation and one from the action, which has to keep its forced node
    // alive.
    EXPECT_EQ(forced->getReferenceCount(), 2u);

    targeted->startWithTarget(runner);
    EXPECT_EQ(targeted->getTarget(), runner);
    EXPECT_EQ(inner->getTarget(), forced);
    targeted->update(0.25f);
    EXPECT_THAT(inner->updates, ElementsAre(0.25f));

    targeted->stop();
    EXPECT_EQ(inner->stops, 1);
    EXPECT_EQ(targeted->getTarget(), runner);
}

TEST_F(TargetedActionTest, CallFuncNInsideSeesTheForcedTarget) {
    Node* runner = TrackedNode::create();
    Node* forced = TrackedNode::create();
    Node* seen = nullptr;
    CallFuncN* call = CallFuncN::create([&seen](Node* node) { seen = node; });
    manager->addAction(
        Sequence::create(ProbeAction::create(0.5f), TargetedAction::create(forced, call), nullptr), runner,
        false);
    // Three steps of 0.5 s cover the 0.5 s probe, with room for a first step that counts as time
    // 0.
    for (int i = 0; i < 3; ++i) {
        manager->update(0.5f);
    }
    EXPECT_EQ(seen, forced);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(runner), 0);
}

TEST_F(TargetedActionTest, CloneAndReverseKeepTheForcedTarget) {
    Node* forced = TrackedNode::create();
    TargetedAction* targeted = TargetedAction::create(forced, ProbeAction::create(1.0f));
    for (TargetedAction* copy : {targeted->clone(), targeted->reverse()}) {
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getForcedTarget(), forced);
        EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);
    }
    // Creation, the original, the clone and the reverse hold one reference each.
    EXPECT_EQ(forced->getReferenceCount(), 4u);
}

TEST_F(TargetedActionTest, SetForcedTargetSwapsTheRetainedNode) {
    Node* first = TrackedNode::create();
    Node* second = TrackedNode::create();
    TargetedAction* targeted = TargetedAction::create(first, ProbeAction::create(1.0f));
    // Setting the same node again must leave its count at 2, with neither an extra retain nor a
    // lost one.
    targeted->setForcedTarget(first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    targeted->setForcedTarget(second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    EXPECT_EQ(targeted->getForcedTarget(), second);
}

TEST_F(TargetedActionTest, NullActionIsRefusedAndNullTargetIsHarmless) {
    test::LogCapture logs;
    EXPECT_EQ(TargetedAction::create(TrackedNode::create(), nullptr), nullptr);
    EXPECT_TRUE(logs.contains("TargetedAction::initWithTarget error: action is nullptr!"));

    ProbeAction* inner = ProbeAction::create(1.0f);
    TargetedAction* untargeted = TargetedAction::create(nullptr, inner);
    ASSERT_NE(untargeted, nullptr);
    untargeted->startWithTarget(TrackedNode::create());
    untargeted->update(0.5f);
    // With no forced node the inner action is not updated at all; it does not fall back to the
    // runner.
    EXPECT_TRUE(inner->updates.empty());
}

}  // namespace
}  // namespace lark
