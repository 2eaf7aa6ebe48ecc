/*
 * Checks that Speed hands its inner action the time step multiplied by a factor, and that start,
 * stop, clone and reverse reach that action. Speed holds a reference to the inner action, which
 * can be swapped, or removed after the start; without one it counts as done and has nothing to
 * copy.
 */
#include <gtest/gtest.h>

#include "lark/actions/Speed.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::ProbeAction;
using test::TrackedNode;

class SpeedTest : public ActionFixture {};

TEST_F(SpeedTest, FactorScalesTheInnerTimeStep) {
    struct Case {
        float speed;
        int stepsOfQuarterSecondToFinish;  // after the first step; -1: never
    };
    // The steps needed are 1 s / (0.25 s * speed): factor 2 gives 2 and 0.5 gives 8. At 0 or
    // below, the elapsed time never reaches the duration.
    const Case cases[] = {{2.0f, 2}, {1.0f, 4}, {0.5f, 8}, {0.0f, -1}, {-1.0f, -1}};
    for (const Case& c : cases) {
        ProbeAction* inner = ProbeAction::create(1.0f);
        Speed* speed = Speed::create(inner, c.speed);
        speed->startWithTarget(TrackedNode::create());
        // This tick only starts the clock, whatever its length, so its 0.25 s is not counted.
        speed->step(0.25f);  // the first tick
        int steps = 0;
        // The cap ends the loop for factors that never finish and must not fall below 8, the
        // longest finishing case.
        while (!speed->isDone() && steps < 20) {
            speed->step(0.25f);
            ++steps;
        }
        EXPECT_EQ(speed->isDone() ? steps : -1, c.stepsOfQuarterSecondToFinish) << "speed " << c.speed;
    }
}

TEST_F(SpeedTest, NegativeSpeedMovesTheInnerActionBackwards) {
    ProbeAction* inner = ProbeAction::create(1.0f);
    Speed* speed = Speed::create(inner, 1.0f);
    speed->startWithTarget(TrackedNode::create());
    speed->step(0.0f);
    speed->step(0.5f);
    speed->setSpeed(-1.0f);
    speed->step(0.25f);
    // 0.5 s forward plus 0.25 * -1 leaves 0.25 s, which is also the progress, as the duration is 1
    // s.
    EXPECT_FLOAT_EQ(inner->getElapsed(), 0.25f);
    EXPECT_FLOAT_EQ(inner->updates.back(), 0.25f);
}

TEST_F(SpeedTest, StartAndStopReachTheInnerAction) {
    ProbeAction* inner = ProbeAction::create(1.0f);
    Speed* speed = Speed::create(inner, 1.0f);
    Node* node = TrackedNode::create();
    speed->startWithTarget(node);
    EXPECT_EQ(inner->getTarget(), node);
    EXPECT_EQ(speed->getTarget(), node);

    speed->stop();
    EXPECT_EQ(inner->stops, 1);
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(speed->getTarget(), nullptr);
}

TEST_F(SpeedTest, NullActionIsRefusedWithALogLine) {
    test::LogCapture logs;
    EXPECT_EQ(Speed::create(nullptr, 1.0f), nullptr);
    EXPECT_TRUE(logs.contains("Speed::initWithAction error: action is nullptr!"));
}

TEST_F(SpeedTest, StartWithoutTargetIsRefused) {
    Speed* speed = Speed::create(ProbeAction::create(1.0f), 1.0f);
    test::LogCapture logs;
    speed->startWithTarget(nullptr);
    EXPECT_TRUE(logs.contains("Speed::startWithTarget error: target("));
    EXPECT_EQ(speed->getTarget(), nullptr);
    speed->step(0.5f);  // unstarted: nothing is stepped
    EXPECT_EQ(static_cast<ProbeAction*>(speed->getInnerAction())->steps, 0);
}

TEST_F(SpeedTest, InnerActionIsRetainedAndReplaced) {
    ProbeAction* first = ProbeAction::create(1.0f);
    ProbeAction* second = ProbeAction::create(1.0f);
    // Later counts are compared with this one, so the test does not depend on how many references
    // create leaves.
    const uint32_t firstCount = first->getReferenceCount();
    Speed* speed = Speed::create(first, 1.0f);
    EXPECT_EQ(first->getReferenceCount(), firstCount + 1);

    // Setting the action already held must neither add a reference, which would leak it, nor drop
    // one, which could destroy it while in use.
    speed->setInnerAction(first);
    EXPECT_EQ(first->getReferenceCount(), firstCount + 1);
    speed->setInnerAction(second);
    EXPECT_EQ(first->getReferenceCount(), firstCount);
    EXPECT_EQ(speed->getInnerAction(), second);
}

TEST_F(SpeedTest, WithoutInnerActionItIsDoneAndStepsNothing) {
    Speed* speed = Speed::create(ProbeAction::create(1.0f), 1.0f);
    speed->startWithTarget(TrackedNode::create());
    speed->setInnerAction(nullptr);
    speed->step(0.5f);
    speed->stop();
    EXPECT_TRUE(speed->isDone());
    EXPECT_EQ(speed->clone(), nullptr);
    EXPECT_EQ(speed->reverse(), nullptr);
}

TEST_F(SpeedTest, CloneAndReverseWrapCopiesOfTheInnerAction) {
    ProbeAction* inner = ProbeAction::create(2.0f);
    Speed* speed = Speed::create(inner, 3.0f);
    for (Speed* copy : {speed->clone(), speed->reverse()}) {
        ASSERT_NE(copy, nullptr);
        // The factor is carried over as it is, also by reverse: the inner action is reversed, not
        // the sign of the speed.
        EXPECT_EQ(copy->getSpeed(), 3.0f);
        ASSERT_NE(copy->getInnerAction(), nullptr);
        EXPECT_NE(copy->getInnerAction(), inner);
        EXPECT_EQ(copy->getInnerAction()->getDuration(), 2.0f);
        EXPECT_EQ(copy->getTarget(), nullptr);
    }
}

}  // namespace
}  // namespace lark
