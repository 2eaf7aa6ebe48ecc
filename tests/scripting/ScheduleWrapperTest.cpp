// Script schedules: the tables by callback and by target (keys that move
// with collections), their removal rules, timers that find their entry gone,
// and node events that resume, pause and cancel a node's schedules.
#include <gtest/gtest.h>
#include <js/GCAPI.h>

#include <optional>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Scheduler.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/JSScheduleWrapper.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/scripting/TestNodeBinding.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {
namespace {

// Each test runs in a live script host over a headless director, with two retained nodes, a and b,
// and a global tick that records the name of its this and the step it was given. schedule() builds
// a wrapper by hand, enters it in the static tables and hands it to the director's scheduler.
// frame() then drives that scheduler. The tests take wrappers out through the tables, the
// scheduler or the node's own events, then read ticks back to see who still fired.
class ScheduleWrapperTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        startHeadlessDirector(Size(960, 640));
        _host = startInstalledHost({registerTestNodeBinding});
        ASSERT_TRUE(_host->isLive());
        // The global has to be rooted before the realm is entered on it. Roots and realms nest
        // like a stack, so TearDown undoes them in reverse.
        _globalObject.emplace(cx(), global());
        _realm.emplace(cx(), *_globalObject);
        // The two retain() counts are given back by script, in TearDown or in a test that ends the
        // host itself.
        ASSERT_TRUE(
            eval("var ticks = []; var tick = function (dt) { ticks.push(this.name + ':' + dt); };"
                 "var a = new TestNode(), b = new TestNode(); a.name = 'a'; b.name = 'b';"
                 "a.retain(); b.retain();"));
    }

    void TearDown() override {
        _realm.reset();
        _globalObject.reset();
        // A test that has already released the engine can run no script here, so it must release
        // both nodes before that. Resetting the two optionals again does no harm.
        if (_host->isLive()) {
            EXPECT_TRUE(eval("a.release(); b.release();"));
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptHostTest::TearDown();
        shutDownDirector();
    }

    // The value returned is not rooted. Callers put it straight into a rooted variable, because a
    // collection may move the object it refers to.
    JS::Value globalValue(const char* name) {
        JS::RootedValue value(cx());
        EXPECT_TRUE(JS_GetProperty(cx(), *_globalObject, name, &value));
        return value;
    }

    // A timer wrapper for `tick` on the named node, in both tables and
    // handed to the scheduler.
    JSScheduleWrapper* schedule(const char* nodeName, bool isUpdate = false, int priority = 0) {
        JS::RootedValue function(cx(), globalValue("tick"));
        JS::RootedValue target(cx(), globalValue(nodeName));
        JS::RootedObject targetObject(cx(), &target.toObject());
        auto* wrapper = new JSScheduleWrapper(target);
        wrapper->setCallbackFunction(function);
        wrapper->setCallbackThis(target);
        wrapper->setTarget(static_cast<Ref*>(jsb_native_of(targetObject)));
        wrapper->setUpdateSchedule(isUpdate);
        wrapper->setPriority(priority);
        JSScheduleWrapper::addToCallbackTable(function, wrapper);
        JSScheduleWrapper::addToTargetTable(targetObject, wrapper);
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        // The wrapper is told its scheduler apart from the call that creates the timer.
        // removeAllScheduledOn() selects wrappers by this link, so it has to name the scheduler
        // used below.
        wrapper->scheduledOn(scheduler);
        // The lambda holds a bare pointer and adds no count. The wrapper itself, not the node, is
        // the scheduler's target, which is why isTargetPaused() and unscheduleAllForTarget() are
        // asked about wrappers, and why two wrappers can share the key "tick".
        scheduler->schedule([wrapper](float dt) { wrapper->scheduleFunc(dt); }, wrapper, 0.0f, kRepeatForever,
                            0.0f, false, "tick");
        wrapper->release();  // the tables own it now
        // The pointer is borrowed. A test that takes the entries out and still needs the object
        // must retain it first.
        return wrapper;
    }

    // A timer's first frame only starts its clock.
    void frame(float dt) { Director::getInstance()->getScheduler()->update(dt); }
    void firstFrame() { frame(0.0f); }

    ScriptingCore* _host = nullptr;
    // Optional, because a root can be made only once the context exists and must be gone before
    // the context is.
    std::optional<JS::RootedObject> _globalObject;
    std::optional<JSAutoRealm> _realm;
};

TEST_F(ScheduleWrapperTest, OneFunctionOnTwoNodesSharesACallbackEntry) {
    JSScheduleWrapper* onA = schedule("a");
    JSScheduleWrapper* onB = schedule("b");
    JS::RootedValue function(cx(), globalValue("tick"));
    compactingGC();  // the keys move with their objects
    // The rooted function was updated when the collector moved it, so this lookup succeeds only if
    // the table's key moved too.
    const JSScheduleWrapper::List* byCallback = JSScheduleWrapper::findInCallbackTable(function);
    ASSERT_NE(byCallback, nullptr);
    EXPECT_EQ(*byCallback, (JSScheduleWrapper::List{onA, onB}));
    firstFrame();
    // 0.5 and 0.25 are exact as floats, so script prints them without stray digits.
    frame(0.5f);
    EXPECT_EQ(evalToString("ticks.join()"), "a:0.5,b:0.5");

    JS::RootedValue a(cx(), globalValue("a"));
    JS::RootedObject aObject(cx(), &a.toObject());
    // The timer goes before the table entry, since removing the entry can drop the wrapper's last
    // count.
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(onA);
    JSScheduleWrapper::removeWrapperForTargetObject(aObject, onA);
    EXPECT_EQ(JSScheduleWrapper::findInTargetTable(aObject), nullptr);
    // One removal by target also took onA out of the list under tick, while b's wrapper kept its
    // place there.
    EXPECT_EQ(*JSScheduleWrapper::findInCallbackTable(function), JSScheduleWrapper::List{onB});
    ASSERT_TRUE(eval("ticks = [];"));
    frame(0.25f);
    EXPECT_EQ(evalToString("ticks.join()"), "b:0.25");
}

TEST_F(ScheduleWrapperTest, ATimerWhoseEntryIsGoneCallsNothing) {
    JSScheduleWrapper* onA = schedule("a");
    onA->retain();  // the scheduler's callback still points at it
    JS::RootedValue a(cx(), globalValue("a"));
    JS::RootedObject aObject(cx(), &a.toObject());
    // The extra count keeps the wrapper, and so its timer, in being. The timer still comes due,
    // but scheduleFunc() finds no entry and leaves tick alone.
    JSScheduleWrapper::removeAllForTargetObject(aObject);
    firstFrame();
    frame(0.5f);
    EXPECT_EQ(evalToString("ticks.length"), "0");
    // The lambda uses onA, so the timer has to go before the last count does.
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(onA);
    onA->release();
}

TEST_F(ScheduleWrapperTest, MinimumPriorityKeepsOnlyLowPriorityUpdates) {
    schedule("a", true, -1);
    schedule("a", true, 5);
    schedule("b", false, -10);
    // With a minimum of 0, the update at -1 stays and the one at 5 goes. The wrapper on b goes
    // despite its -10, because it is a timer and not an update.
    JSScheduleWrapper::removeAllForMinPriority(Director::getInstance()->getScheduler(), 0);
    JS::RootedValue a(cx(), globalValue("a"));
    JS::RootedObject aObject(cx(), &a.toObject());
    JS::RootedValue b(cx(), globalValue("b"));
    JS::RootedObject bObject(cx(), &b.toObject());
    ASSERT_NE(JSScheduleWrapper::findInTargetTable(aObject), nullptr);
    ASSERT_EQ(JSScheduleWrapper::findInTargetTable(aObject)->size(), 1u);
    EXPECT_EQ(JSScheduleWrapper::findInTargetTable(aObject)->front()->getPriority(), -1);
    EXPECT_EQ(JSScheduleWrapper::findInTargetTable(bObject), nullptr);
    Director::getInstance()->getScheduler()->unscheduleAll();
}

TEST_F(ScheduleWrapperTest, AnotherSchedulersUnscheduleAllLeavesTheDirectorsSchedules) {
    schedule("a");
    auto* other = new Scheduler();
    other->unscheduleAll();
    // The wrapper on a was handed to the director's scheduler, so it does not match other and
    // keeps its entry.
    JSScheduleWrapper::removeAllScheduledOn(other);
    other->release();
    JS::RootedValue a(cx(), globalValue("a"));
    JS::RootedObject aObject(cx(), &a.toObject());
    ASSERT_NE(JSScheduleWrapper::findInTargetTable(aObject), nullptr);
    firstFrame();
    frame(0.5f);
    EXPECT_EQ(evalToString("ticks.join()"), "a:0.5");
}

TEST_F(ScheduleWrapperTest, AWrapperThatDiesLeavesItsScheduler) {
    JSScheduleWrapper* onA = schedule("a");
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    JS::RootedValue a(cx(), globalValue("a"));
    JS::RootedObject aObject(cx(), &a.toObject());
    JSScheduleWrapper::removeAllForTargetObject(aObject);  // the last count: the wrapper is freed
    // onA is freed by now and serves just as the address to ask about.
    EXPECT_FALSE(scheduler->isScheduled("tick", onA));
    firstFrame();
    frame(0.5f);
    EXPECT_EQ(evalToString("ticks.length"), "0");
}

TEST_F(ScheduleWrapperTest, AFiringRefusedInAStoppedTurnIsOwedByTheSchedulerFiringIt) {
    JSScheduleWrapper* onA = schedule("a");
    auto* other = new Scheduler();
    // This changes the scheduler the wrapper has on record, while its timer stays with the
    // director's. The refused step must therefore be owed by the scheduler that fires, not by the
    // one recorded last.
    onA->scheduledOn(other);  // handed to it last, but it never fires the wrapper
    other->release();         // the wrapper holds it
    firstFrame();
    _host->stopScriptTurn();
    // The timer comes due while script is stopped, so tick does not run. The later 0.25 frame then
    // delivers 0.5 + 0.25 = 0.75 in one call.
    frame(0.5f);
    _host->beginScriptTurn();
    frame(0.25f);
    // The refused firing was put off, not used up: the next one has both steps.
    EXPECT_EQ(evalToString("ticks.join()"), "a:0.75");
}

TEST_F(ScheduleWrapperTest, NodeEventsPauseResumeAndCancelTheNodesSchedules) {
    JSScheduleWrapper* onA = schedule("a");
    JS::RootedValue a(cx(), globalValue("a"));
    JS::RootedObject aObject(cx(), &a.toObject());
    auto* node = static_cast<Node*>(jsb_native_of(aObject));
    // The script's cleanup notes how many ticks had happened by then, which the test expects to be
    // the single one from the 0.5 frame.
    ASSERT_TRUE(eval("var order = []; a.cleanup = function () { order.push('cleanup ' + ticks.length); };"));
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    node->onExit();  // not running: the engine still tells the script side
    EXPECT_TRUE(scheduler->isTargetPaused(onA));
    node->onEnter();
    EXPECT_FALSE(scheduler->isTargetPaused(onA));
    firstFrame();
    frame(0.5f);
    node->cleanup();
    EXPECT_EQ(JSScheduleWrapper::findInTargetTable(aObject), nullptr)
        << "cancelled before the script's cleanup";
    EXPECT_EQ(evalToString("order.join()"), "cleanup 1");
    frame(0.5f);
    EXPECT_EQ(evalToString("ticks.length"), "1");
}

TEST_F(ScheduleWrapperTest, ReleasingTheEngineEmptiesTheTables) {
    schedule("a");
    schedule("b");
    // The timers are dropped while their wrappers still exist, and the realm and root go next
    // because neither may outlive the context.
    Director::getInstance()->getScheduler()->unscheduleAll();
    _realm.reset();
    _globalObject.reset();
    ASSERT_TRUE(eval("a.release(); b.release();"));
    // The wrappers go with the tables; nothing is left to leak or to touch
    // the dead context (the sanitizer build checks).
    _host->releaseEngine();
    EXPECT_FALSE(_host->isLive());
}

}  // namespace
}  // namespace test
}  // namespace lark
