/*
 * Feeds progress to a ReverseTime and checks that its child sees the mirrored value. With create a
 * copy of the given action is played, while initWithAction drives that very action, so the probe
 * can record what arrives only in the second case.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lark/actions/ReverseTime.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::ProbeAction;
using test::TrackedNode;
using ::testing::ElementsAre;

class ReverseTimeTest : public ActionFixture {};

TEST_F(ReverseTimeTest, PlaysACloneBackwards) {
    ProbeAction* original = ProbeAction::create(2.0f);
    ReverseTime* reversed = ReverseTime::create(original);
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 2.0f);
    reversed->startWithTarget(TrackedNode::create());
    reversed->step(0.0f);
    reversed->step(0.5f);
    EXPECT_TRUE(original->updates.empty());

    // Reversing a reversal yields an action of the probe's own type, not another ReverseTime
    // around it.
    ActionInterval* forwards = reversed->reverse();
    ASSERT_NE(forwards, nullptr);
    EXPECT_NE(dynamic_cast<ProbeAction*>(forwards), nullptr);
    EXPECT_FLOAT_EQ(forwards->getDuration(), 2.0f);
}

TEST_F(ReverseTimeTest, ChildSeesOneMinusProgress) {
    ProbeAction* inner = ProbeAction::create(1.0f);
    // Made with new and not autoreleased, so the test owns this reference and must release it at
    // the end.
    auto* reversed = new ReverseTime();
    ASSERT_TRUE(reversed->initWithAction(inner));
    reversed->startWithTarget(TrackedNode::create());
    reversed->step(0.0f);
    reversed->step(0.25f);
    // Progress 0 arrives as 1 - 0 = 1, and 0.25 as 0.75.
    EXPECT_THAT(inner->updates, ElementsAre(1.0f, 0.75f));
    reversed->stop();
    EXPECT_EQ(inner->stops, 1);

    test::LogCapture logs;
    EXPECT_FALSE(reversed->initWithAction(inner));
    EXPECT_TRUE(logs.contains("ReverseTime::initWithAction error: action is null or action equal to _other"));
    reversed->release();
}

TEST_F(ReverseTimeTest, NullActionIsRefused) {
    test::LogCapture logs;
    EXPECT_EQ(ReverseTime::create(nullptr), nullptr);
    EXPECT_TRUE(logs.contains("ReverseTime::initWithAction error"));
}

}  // namespace
}  // namespace lark
