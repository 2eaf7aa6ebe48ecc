// ProgressTo and ProgressFromTo driving a ProgressTimer's percentage.
#include <gtest/gtest.h>

#include "lark/actions/ProgressActions.h"
#include "lark/scene/ProgressTimer.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// A timer without a sprite keeps its percentage and draws nothing, which is
// all these actions touch; the GL context is current so that the timer's
// program state is a real one.
class ProgressActionsTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip or failure in the base set-up does not stop this function by itself. Without the
        // early return the timer would be created with no GL context.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        timer = ProgressTimer::create(nullptr);
        ASSERT_NE(timer, nullptr);
    }

    // Stays null when the set-up returns early. It comes from create, and the fixture does not
    // release it.
    ProgressTimer* timer = nullptr;
};

TEST_F(ProgressActionsTest, ProgressToStartsFromTheTimersPercentage) {
    timer->setPercentage(30.0f);
    ProgressTo* action = ProgressTo::create(2.0f, 80.0f);
    action->startWithTarget(timer);
    // Halfway from 30 to 80 is 55. The 30 is read when the action starts, not when it is created.
    action->update(0.5f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 55.0f);
    action->update(1.0f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 80.0f);

    // Started again, it begins from wherever the timer is then.
    timer->setPercentage(0.0f);
    action->startWithTarget(timer);
    // Halfway from 0 to 80. A start value left over from the first run would give 55 again.
    action->update(0.5f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 40.0f);
}

TEST_F(ProgressActionsTest, ProgressToHasNoReverseAndClonesItsDestination) {
    ProgressTo* action = ProgressTo::create(2.0f, 80.0f);
    // The action knows only its destination, and where it began depends on the timer, so there is
    // nothing to return to.
    EXPECT_EQ(action->reverse(), nullptr);
    ProgressTo* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    // At progress 1 the start value drops out, so reaching 80 shows that the clone carries the
    // destination.
    timer->setPercentage(20.0f);
    copy->startWithTarget(timer);
    copy->update(1.0f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 80.0f);
}

TEST_F(ProgressActionsTest, ProgressFromToIgnoresTheTimerAndReversesByExchange) {
    timer->setPercentage(42.0f);
    ProgressFromTo* action = ProgressFromTo::create(3.0f, 100.0f, 0.0f);
    action->startWithTarget(timer);
    // Progress 0 already writes the action's own start, 100, over the timer's 42. A quarter of the
    // way down to 0 is then 75.
    action->update(0.0f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100.0f);
    action->update(0.25f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 75.0f);

    // The same duration with the two ends exchanged, so it runs from 0 to 100.
    ProgressFromTo* back = action->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), 3.0f);
    back->startWithTarget(timer);
    back->update(0.0f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 0.0f);
    back->update(1.0f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100.0f);

    // Cloned after the run and the reverse, which must both have left the original's ends as they
    // were.
    ProgressFromTo* copy = action->clone();
    copy->startWithTarget(timer);
    copy->update(1.0f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 0.0f);
}

TEST_F(ProgressActionsTest, PercentagePastTheEndsIsClampedByTheTimer) {
    ProgressFromTo* action = ProgressFromTo::create(1.0f, 50.0f, 250.0f);
    action->startWithTarget(timer);
    // The action reaches 250 without a limit of its own; the timer holds it at 100.
    action->update(1.0f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100.0f);
}

TEST_F(ProgressActionsTest, OtherTargetsAreLeftAlone) {
    // Has to exist before the actions start, since they log the refusal then.
    test::LogCapture log;
    Node* node = Node::create();
    ProgressTo* to = ProgressTo::create(1.0f, 50.0f);
    to->startWithTarget(node);
    // After a refused start the action has no timer to write to, and its update must simply do
    // nothing.
    to->update(0.5f);
    EXPECT_TRUE(log.contains("ProgressTo: the target is not a ProgressTimer"));
    ProgressFromTo* fromTo = ProgressFromTo::create(1.0f, 0.0f, 50.0f);
    fromTo->startWithTarget(node);
    fromTo->update(0.5f);
    EXPECT_TRUE(log.contains("ProgressFromTo: the target is not a ProgressTimer"));
}

}  // namespace
}  // namespace lark
