// Scheduling from script: node timers and updates with the wrappers' tables,
// the scheduler's target and keyed forms, pausing, unscheduling, the node's
// death, and scripts that throw or pass what does not convert.
#include <gtest/gtest.h>

#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/JSBSchedulingSupport.h"
#include "lark/scripting/js-bindings/manual/JSScheduleWrapper.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/CoreBindingFixture.h"

namespace lark {
namespace test {
namespace {

// Here the schedules are made from script, through the node bindings and through the director's
// scheduler, exposed as the global scheduler. Script's tick pushes each step it receives onto
// calls. A test usually evaluates a statement, looks from C++ at the wrappers filed under a script
// object, steps some frames and compares calls. Timers need one frame to start their clock before
// they can fire, so many tests begin with frame(0).
class SchedulingBindingsTest : public CoreBindingTest {
protected:
    void SetUp() override {
        CoreBindingTest::SetUp();
        ASSERT_TRUE(exposeRef("scheduler", Director::getInstance()->getScheduler(), "lark::Scheduler"));
        ASSERT_TRUE(
            eval("var calls = []; var tick = function (dt) { calls.push(dt); };"
                 "var node = new lk.Node(); node.retain();"));
    }

    void TearDown() override {
        if (_host->isLive()) {
            // The result of this eval is not checked and script swallows the error, because a test
            // may have left node in a state where release() throws.
            eval("if (node) { try { node.release(); } catch (e) {} }");
        }
        CoreBindingTest::TearDown();
    }

    // Gives null when the global is missing or is not an object. The pointer is unrooted, so it
    // must be rooted or used up before anything can collect.
    JSObject* globalObjectNamed(const char* name) {
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        JS::RootedValue value(cx());
        if (!JS_GetProperty(cx(), globalObject, name, &value) || !value.isObject()) {
            return nullptr;
        }
        return &value.toObject();
    }

    Node* node() { return static_cast<Node*>(jsb_native_of(globalObjectNamed("node"))); }

    // Null means that nothing is scheduled for the object: an entry goes away with its last
    // wrapper and does not stay behind as an empty list. Tests therefore compare with null, not
    // with a size of 0.
    const JSScheduleWrapper::List* wrappersOf(const char* name) {
        JS::RootedObject object(cx(), globalObjectNamed(name));
        return JSScheduleWrapper::findInTargetTable(object);
    }

    // An empty array joins to an empty string, so "" means tick has not run.
    std::string calls() { return evalToString("calls.join()"); }
};

TEST_F(SchedulingBindingsTest, NodeTimerFiresAtItsIntervalUntilUnscheduled) {
    node()->onEnter();
    ASSERT_TRUE(eval("node.schedule(tick, 0.5); node.schedule(tick, 0.5);"));
    ASSERT_NE(wrappersOf("node"), nullptr);
    EXPECT_EQ(wrappersOf("node")->size(), 1u) << "the same function keeps one wrapper";
    compactingGC();  // the tables' keys move with their objects
    frame(0);
    // Neither quarter-second frame reaches the interval alone. Together they make 0.5, and tick
    // gets that sum in a single call.
    frame(0.25f);
    frame(0.25f);
    EXPECT_EQ(calls(), "0.5");
    ASSERT_TRUE(eval("node.unschedule(tick);"));
    EXPECT_EQ(wrappersOf("node"), nullptr);
    // These two frames add up to twice the interval, so a timer left behind would show up in
    // calls.
    frame(0.5f);
    frame(0.5f);
    EXPECT_EQ(calls(), "0.5");
}

TEST_F(SchedulingBindingsTest, ANodeNotRunningStartsItsSchedulesPausedUntilItEnters) {
    ASSERT_TRUE(eval("node.schedule(tick);"));
    frame(0);
    // The wrapper exists, but its timer was created paused because the node has not entered, so
    // these frames reach nobody.
    frame(0.1f);
    EXPECT_EQ(calls(), "");
    node()->onEnter();
    frame(0);  // a timer's clock starts with its first running frame
    frame(0.1f);
    // 0.1f is not exact. Script sees the float widened to a double, which prints with these
    // digits.
    EXPECT_EQ(calls(), "0.10000000149011612");
    // Leaving pauses the schedule again, so the next frame adds no second call.
    node()->onExit();
    frame(0.1f);
    EXPECT_EQ(evalToString("calls.length"), "1");
}

TEST_F(SchedulingBindingsTest, ScheduleOnceFiresOnceAfterItsDelay) {
    node()->onEnter();
    ASSERT_TRUE(eval("node.scheduleOnce(tick, 2);"));
    frame(0);
    // The delay is 2: after 1.0 nothing is due, and 1.0 + 1.5 = 2.5 passes it. The further 3.0
    // would fire the timer again if it were not spent.
    frame(1.0f);
    EXPECT_EQ(calls(), "");
    frame(1.5f);
    EXPECT_EQ(evalToString("calls.length"), "1");
    frame(3.0f);
    EXPECT_EQ(evalToString("calls.length"), "1");
}

TEST_F(SchedulingBindingsTest, UpdatesCallTheObjectsUpdateEveryFrame) {
    node()->onEnter();
    // Without an update method the wrapper is still registered.
    ASSERT_TRUE(eval("node.scheduleUpdate();"));
    ASSERT_NE(wrappersOf("node"), nullptr);
    EXPECT_TRUE(wrappersOf("node")->front()->isUpdateSchedule());
    frame(0.25f);
    EXPECT_EQ(calls(), "");
    // The old registration is taken out before the new one is made, and update is set in between.
    // One wrapper remains, carrying -3.
    ASSERT_TRUE(eval("node.unscheduleUpdate(); node.update = tick; node.scheduleUpdateWithPriority(-3);"));
    ASSERT_EQ(wrappersOf("node")->size(), 1u);
    EXPECT_EQ(wrappersOf("node")->front()->getPriority(), -3);
    // No frame(0) is needed here: an update is called from its first frame on, so both steps
    // arrive.
    frame(0.25f);
    frame(0.5f);
    EXPECT_EQ(calls(), "0.25,0.5");
    ASSERT_TRUE(eval("node.unscheduleUpdate();"));
    EXPECT_EQ(wrappersOf("node"), nullptr);
    frame(0.5f);
    EXPECT_EQ(calls(), "0.25,0.5");
}

TEST_F(SchedulingBindingsTest, PauseAndResumeReachTheNodesWrappers) {
    node()->onEnter();
    ASSERT_TRUE(eval("node.schedule(tick, 0);"));
    // The pointer is good while the table holds the wrapper. It is last used before
    // unscheduleAllCallbacks(), which empties the node's entry.
    JSScheduleWrapper* wrapper = wrappersOf("node")->front();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    ASSERT_TRUE(eval("node.pause();"));
    // The binding is called on the node, but the scheduler knows the wrappers as its targets, so
    // the pause has to be passed on to them.
    EXPECT_TRUE(scheduler->isTargetPaused(wrapper));
    frame(0.1f);
    EXPECT_EQ(calls(), "");
    ASSERT_TRUE(eval("node.resume();"));
    EXPECT_FALSE(scheduler->isTargetPaused(wrapper));
    ASSERT_TRUE(eval("node.unscheduleAllCallbacks();"));
    EXPECT_EQ(wrappersOf("node"), nullptr);
    frame(0.1f);
    EXPECT_EQ(calls(), "");
}

TEST_F(SchedulingBindingsTest, ANodeThatDiesTakesItsSchedulesAlong) {
    // Nobody retains this node, so the pool holds what keeps it alive. It has no update method, so
    // the timer alone adds to calls and the update wrapper is there just to be cleaned up.
    ASSERT_TRUE(eval("var doomed = new lk.Node(); doomed.schedule(tick, 0); doomed.scheduleUpdate();"));
    Node* doomed = static_cast<Node*>(jsb_native_of(globalObjectNamed("doomed")));
    doomed->onEnter();
    frame(0);
    frame(0.1f);
    EXPECT_EQ(evalToString("calls.length"), "1");
    drainPool();  // nothing retains it: it dies, never cleaned up
    // The script object outlives its native node, since the global still refers to it, so it can
    // still be looked up as a key.
    EXPECT_EQ(wrappersOf("doomed"), nullptr);
    frame(0.1f);  // the sanitizer sees any timer left on a freed wrapper
    frame(0.1f);
    EXPECT_EQ(evalToString("calls.length"), "1");
    // A script object whose native is gone gets an error and is not used as a node.
    EXPECT_EQ(thrownBy("doomed.schedule(tick)"), "js_lark_Node_schedule : Invalid Native Object");
}

TEST_F(SchedulingBindingsTest, CleanupCancelsTheNodesSchedules) {
    node()->onEnter();
    ASSERT_TRUE(eval("node.schedule(tick, 0);"));
    node()->cleanup();
    // The node is still retained and still entered, so it is cleanup() by itself that empties the
    // entry.
    EXPECT_EQ(wrappersOf("node"), nullptr);
    frame(0.1f);
    EXPECT_EQ(calls(), "");
}

TEST_F(SchedulingBindingsTest, SchedulerTargetsArePlainScriptObjects) {
    // The target has no native object behind it. Its wrapper is filed under the script object,
    // which getScriptTarget() hands back.
    ASSERT_TRUE(
        eval("var target = { name: 't' };"
             "scheduler.scheduleCallbackForTarget(target, tick);"));
    ASSERT_NE(wrappersOf("target"), nullptr);
    JSScheduleWrapper* wrapper = wrappersOf("target")->front();
    EXPECT_EQ(wrapper->getScriptTarget(), globalObjectNamed("target"));
    // An object that was never scheduled counts as not paused and raises no error.
    EXPECT_EQ(evalToString("scheduler.isTargetPaused({})"), "false");
    ASSERT_TRUE(eval("scheduler.pauseTarget(target);"));
    EXPECT_EQ(evalToString("scheduler.isTargetPaused(target)"), "true");
    frame(0.1f);
    EXPECT_EQ(calls(), "");
    ASSERT_TRUE(eval("scheduler.resumeTarget(target);"));
    // The timer was paused during the earlier frame, so after resuming it gets a zero step to
    // start its clock before the one that fires it.
    frame(0);
    frame(0.1f);
    EXPECT_EQ(evalToString("calls.length"), "1");
    ASSERT_TRUE(eval("scheduler.unscheduleCallbackForTarget(target, tick);"));
    EXPECT_EQ(wrappersOf("target"), nullptr);
    frame(0.1f);
    EXPECT_EQ(evalToString("calls.length"), "1");
}

TEST_F(SchedulingBindingsTest, MinimumPriorityKeepsOnlyLowerUpdates) {
    // The minimum of 0 leaves low at -1 and removes high at 5. The callback on timed is not an
    // update, so it goes whatever the minimum.
    ASSERT_TRUE(
        eval("var low = { update: function (dt) { calls.push('low'); } };"
             "var high = { update: function (dt) { calls.push('high'); } };"
             "var timed = {};"
             "scheduler.scheduleUpdateForTarget(low, -1);"
             "scheduler.scheduleUpdateForTarget(high, 5);"
             "scheduler.scheduleCallbackForTarget(timed, tick);"
             "scheduler.unscheduleAllCallbacksWithMinPriority(0);"));
    EXPECT_NE(wrappersOf("low"), nullptr);
    EXPECT_EQ(wrappersOf("high"), nullptr);
    EXPECT_EQ(wrappersOf("timed"), nullptr);
    // One frame is enough to tell, because a surviving update runs on it at once. That high is
    // silent shows its schedule went along with its wrapper.
    frame(0.1f);
    EXPECT_EQ(calls(), "low");
    ASSERT_TRUE(eval("scheduler.unscheduleUpdate(low);"));
    EXPECT_EQ(wrappersOf("low"), nullptr);
    frame(0.1f);
    EXPECT_EQ(calls(), "low");
}

TEST_F(SchedulingBindingsTest, KeyedSchedulesTakeEitherOrderAndSurviveMovingTargets) {
    // The bindings tell function from target by what they are, not by position. Both requests name
    // the same target and the key 'k', so they meet in one schedule.
    ASSERT_TRUE(
        eval("var keyed = {};"
             "scheduler.schedule(tick, keyed, 0, 4294967294, 0, false, 'k');"
             "scheduler.schedule(keyed, tick, 0, 4294967294, 0, false, 'k');"));
    EXPECT_EQ(wrappersOf("keyed"), nullptr) << "keyed schedules make no wrapper";
    compactingGC();
    JS::RootedObject keyed(cx(), globalObjectNamed("keyed"));
    // The scheduler finds its targets by native pointer, which a movable script object cannot
    // supply. ScriptTargetKey stands in for the object: it is found through the object, even after
    // compaction, and gives the scheduler a pointer to use.
    ScriptTargetKey* key = ScriptTargetKey::find(keyed);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(Director::getInstance()->getScheduler()->isScheduled("k", key->schedulerTarget()));
    frame(0);
    frame(0.1f);
    // Two separate schedules would have made two calls on this frame.
    EXPECT_EQ(evalToString("calls.length"), "1") << "the second request only changed the interval";
    ASSERT_TRUE(eval("scheduler.unschedule('k', keyed);"));
    // The timer let go while script ran goes at the frame's end.
    drainPool();
    EXPECT_EQ(ScriptTargetKey::find(keyed), nullptr) << "the key goes with its last schedule";
    frame(0.1f);
    EXPECT_EQ(evalToString("calls.length"), "1");
}

// The documented short form leaves the key to its default: the callback is
// then the key. The same callback again changes the interval, another one
// adds a schedule, and unschedule(target, callback) removes one of them,
// compacted or not.
TEST_F(SchedulingBindingsTest, KeylessSchedulesAreKeyedByTheirCallback) {
    // Three requests make two schedules. Both requests for tick share one, whose interval goes
    // from 0.5 to 0.25, and otherTick gets its own with interval 0.
    ASSERT_TRUE(
        eval("var keyless = {}; var other = [];"
             "var otherTick = function () { other.push(1); };"
             "scheduler.schedule(tick, keyless, 0.5);"
             "scheduler.schedule(keyless, tick, 0.25);"
             "scheduler.schedule(otherTick, keyless, 0, 4294967294, 0, false, '');"));
    compactingGC();
    frame(0);
    frame(0.25f);
    frame(0.25f);
    // At the first interval of 0.5 the two frames would have given a single call of 0.5. At 0.25
    // each frame gives one.
    EXPECT_EQ(calls(), "0.25,0.25") << "the second request only changed the interval";
    EXPECT_EQ(evalToString("other.length"), "2");
    ASSERT_TRUE(eval("scheduler.unschedule(keyless, tick);"));
    // tick is gone, but otherTick still runs and brings its count from 2 to 3, so removing one
    // callback leaves the target's other schedule in place.
    frame(0.25f);
    EXPECT_EQ(calls(), "0.25,0.25");
    EXPECT_EQ(evalToString("other.length"), "3");
    ASSERT_TRUE(eval("scheduler.unschedule(keyless, otherTick);"));
    drainPool();  // the schedule's wrapper, let go from script, waits for the frame's end
    JS::RootedObject keyless(cx(), globalObjectNamed("keyless"));
    EXPECT_EQ(ScriptTargetKey::find(keyless), nullptr) << "the key goes with its last schedule";
}

TEST_F(SchedulingBindingsTest, ThrowingCallbacksAreReportedAndTheFrameGoesOn) {
    node()->onEnter();
    // The throwing function is scheduled by every route used in these tests: node timer, node
    // update, target timer, target update and keyed schedule. The scheduleOnce() callback recurses
    // until the engine stops it. Among them, tick on a throwaway object is the witness that the
    // frame carries on.
    ASSERT_TRUE(
        eval("var boom = function () { throw new Error('boom'); };"
             "var thrower = { update: boom };"
             "node.schedule(boom, 0); node.update = boom; node.scheduleUpdate();"
             "scheduler.scheduleCallbackForTarget(thrower, boom);"
             "scheduler.scheduleUpdateForTarget(thrower);"
             "scheduler.schedule(boom, thrower, 0, 4294967294, 0, false, 'b');"
             "scheduler.scheduleCallbackForTarget({}, tick);"
             "node.scheduleOnce(function deep() { deep(); });"));
    // Clearing the log first ensures that the messages found below come from the frames and not
    // from the setup.
    _log.clear();
    frame(0);
    frame(0.1f);
    frame(0.1f);
    EXPECT_TRUE(_log.contains("boom"));
    EXPECT_TRUE(_log.contains("too much recursion"));
    // frame(0) starts the clock, and each of the two later frames reaches tick once in spite of
    // the failures around it.
    EXPECT_EQ(evalToString("calls.length"), "2");
}

TEST_F(SchedulingBindingsTest, HostileArgumentsGetTheBindingsErrors) {
    // Pairs a statement with the full text of the error it must raise. The prefix depends on the
    // kind of failure as well as on the method: node.schedule reports a wrong count as
    // js_lark_Node_schedule but a bad conversion as js_LKNode_schedule.
    struct Case {
        const char* statement;
        const char* message;
    };
    // The cases cover missing and surplus arguments, values that do not convert, and a this
    // without a native or with one of the wrong type. Where valueOf throws 1, the script's own
    // exception comes through in place of a binding's message, and a bare number has no message to
    // show, hence "undefined".
    const Case cases[] = {
        {"node.schedule()", "js_lark_Node_schedule : wrong number of arguments"},
        {"node.schedule(tick, 'soon')", "js_LKNode_schedule : Error processing arguments"},
        {"node.schedule(5, 1)", "js_LKNode_schedule : Error processing arguments"},
        {"node.scheduleOnce()", "js_lark_Node_scheduleOnce : wrong number of arguments"},
        {"node.scheduleOnce(tick, NaN)", "js_LKNode_scheduleOnce : Error processing arguments"},
        {"node.scheduleUpdate(1)",
         "js_lark_Node_scheduleUpdate : wrong number of arguments: 1, was expecting 0"},
        {"node.scheduleUpdateWithPriority()",
         "js_lark_Node_scheduleUpdateWithPriority : wrong number of arguments: 0, was expecting 1"},
        {"node.scheduleUpdateWithPriority('x')",
         "js_lark_LKNode_scheduleUpdateWithPriority : Error processing arguments"},
        {"node.pause(1)", "js_lark_Node_pause : wrong number of arguments: 1, was expecting 0"},
        {"node.resume(1, 2)", "js_lark_Node_resume : wrong number of arguments: 2, was expecting 0"},
        {"lk.Node.prototype.schedule.call({}, tick)", "js_lark_Node_schedule : Invalid Native Object"},
        {"lk.Node.prototype.pause.call(scheduler)", "js_lark_Node_pause : Invalid Native Object"},
        {"scheduler.scheduleCallbackForTarget({})",
         "js_lark_Scheduler_scheduleCallbackForTarget : wrong number of arguments"},
        {"scheduler.scheduleCallbackForTarget(5, tick)",
         "js_LKScheduler_scheduleCallbackForTarget : Error processing arguments"},
        {"scheduler.schedule({}, {})", "js_LKScheduler_schedule : Error processing arguments"},
        {"scheduler.schedule(tick, 'target')", "js_LKScheduler_schedule : Error processing arguments"},
        {"scheduler.unschedule(1)",
         "js_lark_Scheduler_unscheduleCallbackForTarget : wrong number of arguments: 1, was expecting 2"},
        {"scheduler.isTargetPaused()",
         "js_lark_Scheduler_isTargetPaused : wrong number of arguments: 0, was expecting 1"},
        {"scheduler.unscheduleAllCallbacks(1)",
         "js_lark_Scheduler_unscheduleAllCallbacks : wrong number of arguments: 1, was expecting 0"},
        {"scheduler.unscheduleAllCallbacksWithMinPriority({ valueOf: function () { throw 1; } })",
         "undefined"},
        {"lk.Scheduler.prototype.pauseTarget.call(node, {})",
         "js_lark_Scheduler_pauseTarget : Invalid Native Object"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownBy(c.statement), c.message) << c.statement;
    }
    // Nothing failed half-way: no wrapper was made.
    EXPECT_EQ(wrappersOf("node"), nullptr);
    // unschedule() is lenient: surplus arguments, and a callback that was never scheduled, raise
    // nothing.
    EXPECT_EQ(thrownBy("node.unschedule(tick, 1, 2)"), "");
}

TEST_F(SchedulingBindingsTest, CollectionsDuringConversionsKeepEverything) {
    node()->onEnter();
    // Converting slow runs a collection in the middle of a binding call, before the wrapper is
    // finished. The function and the target literals are held by nothing but that call, so the
    // binding must keep them rooted until the schedule takes over. slow itself converts to 0.
    ASSERT_TRUE(
        eval("var slow = { valueOf: function () { garbageCollect(); return 0; } };"
             "for (var i = 0; i < 20; ++i) {"
             "  node.schedule(function (dt) { calls.push(dt); }, slow, slow, slow);"
             "  scheduler.scheduleCallbackForTarget({ i: i }, tick, slow, slow, slow, false);"
             "}"));
    compactingGC();
    // Each pass creates a new function object, so the node gets 20 wrappers, unlike a repeated
    // schedule of one function, which shares a single wrapper.
    EXPECT_EQ(wrappersOf("node")->size(), 20u);
    frame(0);
    frame(0.1f);
    // 20 calls come from the node's functions and 20 from tick on the targets. Script keeps no
    // reference to those targets, so their schedules alone carried them through the compaction.
    EXPECT_EQ(evalToString("calls.length"), "40");
}

}  // namespace
}  // namespace test
}  // namespace lark
