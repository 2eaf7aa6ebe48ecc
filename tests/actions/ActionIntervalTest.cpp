/*
 * Drives an interval action by hand and checks the progress it derives from time, using a probe
 * that records the values it is given. Most tests start a probe, call step() with chosen times and
 * then read the recorded updates, the elapsed time and the done flag. The rest cover the limits on
 * a stored duration, the amplitude rate, and the script hook that can stand in for the native
 * update. The hook tests share the fixture's script engine and event list, and there the order
 * matters: the engine has to be installed before the action is built.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "lark/actions/ActionInterval.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::ProbeAction;
using test::TrackedNode;
using ::testing::ElementsAre;

class ActionIntervalTest : public ActionFixture {
protected:
    // Starts the probe on a fresh target without an action manager, so the test makes the steps
    // itself and the next step() counts as the first one.
    ProbeAction* started(float duration) {
        ProbeAction* action = ProbeAction::create(duration);
        action->startWithTarget(TrackedNode::create());
        return action;
    }
};

TEST_F(ActionIntervalTest, OneSecondInHalfSecondStepsAppliesZeroHalfAndOne) {
    ProbeAction* action = started(1.0f);
    std::vector<bool> done;
    for (int i = 0; i < 3; ++i) {
        action->step(0.5f);
        done.push_back(action->isDone());
    }
    // The steps add up to 1.5 s, but the first counts as zero time: elapsed runs 0, 0.5, 1.0 and
    // is divided by the duration of 1.
    EXPECT_THAT(action->updates, ElementsAre(0.0f, 0.5f, 1.0f));
    EXPECT_THAT(done, ElementsAre(false, false, true));
    EXPECT_FLOAT_EQ(action->getElapsed(), 1.0f);
}

TEST_F(ActionIntervalTest, FirstStepDropsItsTimeAndRestartBeginsAgain) {
    ProbeAction* action = started(2.0f);
    // Five seconds exceed the whole duration, yet the first step still applies progress 0. The
    // following second then gives 1 / 2 = 0.5.
    action->step(5.0f);
    action->step(1.0f);
    EXPECT_THAT(action->updates, ElementsAre(0.0f, 0.5f));

    // Starting again clears the elapsed time and makes the next step a first step once more, so
    // 1.5 s applies 0 and not 0.75.
    action->startWithTarget(action->getTarget());
    EXPECT_EQ(action->getElapsed(), 0.0f);
    action->step(1.5f);
    EXPECT_EQ(action->updates.back(), 0.0f);
}

TEST_F(ActionIntervalTest, ProgressStaysBetweenZeroAndOne) {
    ProbeAction* action = started(1.0f);
    action->step(0.0f);
    // Unclamped, this would be progress -3, and the step after it would go far past 1.
    action->step(-3.0f);
    action->step(10.0f);
    EXPECT_THAT(action->updates, ElementsAre(0.0f, 0.0f, 1.0f));
}

TEST_F(ActionIntervalTest, DurationHeldWithinFltEpsilonAndFltMax) {
    // Infinity is held too: 0 * infinity, the progress of a first step,
    // would not be a number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float given;
        float stored;
    };
    // A value that is not above FLT_EPSILON, NaN included, is stored as FLT_EPSILON, which keeps
    // the divisor of the progress above zero. 2.5 passes through unchanged.
    const Case cases[] = {
        {0.0f, FLT_EPSILON}, {-1.0f, FLT_EPSILON},       {FLT_EPSILON / 2, FLT_EPSILON},
        {nan, FLT_EPSILON},  {FLT_EPSILON, FLT_EPSILON}, {2.5f, 2.5f},
        {inf, FLT_MAX},      {FLT_MAX, FLT_MAX},         {-inf, FLT_EPSILON},
    };
    for (const Case& c : cases) {
        ProbeAction* action = ProbeAction::create(c.given);
        EXPECT_EQ(action->getDuration(), c.stored) << "given " << c.given;
    }
}

TEST_F(ActionIntervalTest, MinimalDurationFinishesOnTheSecondStep) {
    // Also the fate of a duration that is not a number: it must end, not
    // run forever.
    ProbeAction* action = started(std::numeric_limits<float>::quiet_NaN());
    // A 60th of a second is far longer than FLT_EPSILON, but as the first step it counts as zero;
    // the second step then overshoots and is held at 1.
    action->step(1.0f / 60);
    EXPECT_FALSE(action->isDone());
    action->step(1.0f / 60);
    EXPECT_TRUE(action->isDone());
    EXPECT_THAT(action->updates, ElementsAre(0.0f, 1.0f));
}

TEST_F(ActionIntervalTest, AmplitudeRateIsAlwaysZero) {
    ProbeAction* action = ProbeAction::create(1.0f);
    // The setter has no effect here: the getter still returns 0 after 0.75 was set.
    action->setAmplitudeRate(0.75f);
    EXPECT_EQ(action->getAmplitudeRate(), 0.0f);
}

TEST_F(ActionIntervalTest, ScriptHookSeesEveryUpdateAndCanTakeItOver) {
    struct Case {
        ScriptType engineType;
        bool handled;
        bool expectEvents;
        bool expectNativeUpdates;
    };
    // With a JavaScript engine the update is offered first, and the engine's answer decides
    // whether the native update runs as well. The other engine type gets no offer, so its
    // "handled" answer changes nothing.
    const Case cases[] = {
        {kScriptTypeJavascript, true, true, false},
        {kScriptTypeJavascript, false, true, true},
        {kScriptTypeSecondary, true, false, true},
    };
    for (const Case& c : cases) {
        // The event list belongs to the fixture and would otherwise carry the previous case's
        // events into this count.
        scriptEvents.clear();
        installEngine(c.engineType)->handled = c.handled;
        ProbeAction* action = started(1.0f);
        action->step(0.0f);
        action->step(0.25f);

        if (c.expectEvents) {
            ASSERT_EQ(scriptEvents.size(), 2u);
            // Entry 0 belongs to the first step at progress 0; entry 1 is the quarter-second step.
            EXPECT_EQ(scriptEvents[1].action, action);
            EXPECT_EQ(scriptEvents[1].code, kActionUpdate);
            EXPECT_FLOAT_EQ(scriptEvents[1].progress, 0.25f);
        } else {
            EXPECT_TRUE(scriptEvents.empty());
        }
        EXPECT_EQ(action->updates.size(), c.expectNativeUpdates ? 2u : 0u);
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
}

TEST_F(ActionIntervalTest, ScriptHookIsSkippedQuietlyOnceTheEngineIsGone) {
    installEngine(kScriptTypeJavascript)->handled = true;
    ProbeAction* action = started(1.0f);
    // The action was built while the engine existed, so it is one that would be offered. With the
    // engine gone, the step falls back to the native update and logs nothing.
    ScriptEngineManager::getInstance()->removeScriptEngine();

    test::LogCapture logs;
    action->step(0.0f);
    EXPECT_THAT(action->updates, ElementsAre(0.0f));
    EXPECT_TRUE(logs.empty());
}

TEST_F(ActionIntervalTest, ActionsBuiltBeforeTheEngineAreNotOffered) {
    ProbeAction* action = started(1.0f);
    // Whether an action is offered to scripts is settled when it is built, so an engine installed
    // later gets no event even though it would take the update over.
    installEngine(kScriptTypeJavascript)->handled = true;
    action->step(0.0f);
    EXPECT_TRUE(scriptEvents.empty());
    EXPECT_THAT(action->updates, ElementsAre(0.0f));
}

}  // namespace
}  // namespace lark
