// Script functions kept as native callbacks: alive across collections that
// move them, linked into the jsb reference graph under their owner and
// unlinked when they die, safe after the engine is gone.
#include <gtest/gtest.h>
#include <js/GCAPI.h>

#include <functional>
#include <memory>
#include <thread>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Scheduler.h"
#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "tests/scripting/ScriptHostFixture.h"

namespace lark {
namespace test {
namespace {

// The tests make functions and objects by script, fetch them with globalValue, wrap them, and then
// check either what a call returns or which links were recorded.
class CallbackWrappersTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        startHost();
        ASSERT_TRUE(ScriptingCore::getInstance()->isLive());
    }

    // Returns a bare value whose root ends with this function, so the caller must root it at once:
    // a collection in between could move the object. A name that does not exist gives undefined
    // without a failure.
    JS::Value globalValue(const char* name) {
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        JS::RootedValue value(cx());
        EXPECT_TRUE(JS_GetProperty(cx(), globalObject, name, &value));
        return value;
    }

    // Replaces the two link hooks with recorders. A link from owner to fn is logged as '+owner>fn'
    // and its removal as '-owner>fn'; an object without a label shows as its typeof. This has to
    // run before a wrapper is made, or that wrapper's links are missing from `graph`.
    void defineGraph() {
        ASSERT_TRUE(eval(
            "var jsb = this.jsb || {}; var graph = [];"
            "function label(o) { return o === jsb._root ? 'root' : (o && o.label) || typeof o; }"
            "jsb.registerNativeRef = function (o, t) { graph.push('+' + label(o) + '>' + label(t)); };"
            "jsb.unregisterNativeRef = function (o, t) { graph.push('-' + label(o) + '>' + label(t)); };"));
    }
};

// The result 42 is 40 from `this.base` plus the two arguments of 1, so it needs both the function
// and its this-object to be alive and found at their current places.
TEST_F(CallbackWrappersTest, AFunctionWrapperKeepsItsFunctionAcrossMovingCollections) {
    ASSERT_TRUE(
        eval("var target = {label: 'target', base: 40};"
             "var fn = function (a, b) { return this.base + a + b; }; fn.label = 'fn';"));
    JS::RootedValue function(cx(), globalValue("fn"));
    JS::RootedValue target(cx(), globalValue("target"));
    JS::RootedObject targetObject(cx(), &target.toObject());
    auto wrapper = std::make_shared<JSFunctionWrapper>(cx(), targetObject, function);
    // What a binding hands the engine: a std::function holding the wrapper.
    std::function<int(int, int)> callback = [wrapper](int a, int b) {
        JSContext* context = ScriptingCore::getInstance()->getGlobalContext();
        JS::RootedValueArray<2> args(context);
        args[0].setInt32(a);
        args[1].setInt32(b);
        JS::RootedValue result(context);
        // A failed call or a result that is not an int32 gives -1, which cannot be taken for the
        // expected 42.
        return wrapper->invoke(args, &result) && result.isInt32() ? result.toInt32() : -1;
    };
    // The test's own roots are cleared here and the script's names just after, so that only the
    // wrapper still holds the function and its target during the collections.
    function.setUndefined();
    target.setUndefined();
    targetObject = nullptr;
    ASSERT_TRUE(eval("fn = null; target = null;"));
    compactingGC();
    compactingGC();
    EXPECT_EQ(callback(1, 1), 42);
    // The lambda holds its own copy of the shared pointer, so the wrapper dies only when
    // `callback` is emptied on the next line.
    wrapper.reset();
    callback = nullptr;
}

TEST_F(CallbackWrappersTest, LinksHangFromTheOwnerAndGoWithARootOwnedWrapper) {
    defineGraph();
    ASSERT_TRUE(
        eval("var self = {label: 'self'}; var fn = function () {}; fn.label = 'fn';"
             "var owner = {label: 'owner'};"));
    JS::RootedValue function(cx(), globalValue("fn"));
    JS::RootedValue self(cx(), globalValue("self"));
    JS::RootedValue owner(cx(), globalValue("owner"));
    JS::RootedObject selfObject(cx(), &self.toObject());
    {
        // Both wrappers die at the closing brace in reverse order. `ownedByOwner` goes first and
        // records nothing; `rootOwned` then removes the two links it hung from the root.
        JSFunctionWrapper rootOwned(cx(), selfObject, function);
        JSFunctionWrapper ownedByOwner(cx(), selfObject, function, owner);
    }
    EXPECT_EQ(evalToString("graph.join(' ')"),
              "+root>self +root>fn +owner>self +owner>fn -root>self -root>fn");
}

// Setting `second` first unlinks `first`, and the extra data has a link of its own that the
// function's changes leave alone. That makes five entries by the time the graph is compared.
TEST_F(CallbackWrappersTest, CallbackWrapperSettersRelinkAndKeepTheOldValueOnNull) {
    defineGraph();
    ASSERT_TRUE(
        eval("var first = function () { return 'first'; }; first.label = 'first';"
             "var second = function () {}; second.label = 'second';"
             "var owner = {label: 'owner'}; var data = {label: 'data'};"));
    JS::RootedValue owner(cx(), globalValue("owner"));
    JS::RootedValue first(cx(), globalValue("first"));
    JS::RootedValue second(cx(), globalValue("second"));
    JS::RootedValue data(cx(), globalValue("data"));
    JS::RootedValue null(cx(), JS::NullValue());
    auto* wrapper = new JSCallbackWrapper(owner);
    wrapper->setCallbackFunction(first);
    wrapper->setCallbackFunction(second);
    wrapper->setExtraData(data);
    // Null removes the link to `second` but not the stored value, so the wrapper still answers
    // with `second` while the graph no longer ties it to the owner.
    wrapper->setCallbackFunction(null);
    EXPECT_TRUE(wrapper->callbackFunction().isObject()) << "null keeps the previous function";
    EXPECT_EQ(&wrapper->callbackFunction().toObject(), &second.toObject());
    EXPECT_EQ(evalToString("graph.join(' ')"),
              "+owner>first -owner>first +owner>second +owner>data -owner>second");
    // Lets go of the test's only reference. The count staying at 5 shows that '+owner>data' got no
    // matching removal.
    wrapper->release();
    EXPECT_EQ(evalToString("graph.length"), "5") << "an owned wrapper leaves its links to the owner";
}

// The error must be logged and also cleared from the context: an exception left pending would
// surface in whatever script call comes next.
TEST_F(CallbackWrappersTest, AThrowingCallbackIsReportedAndAnswersFalse) {
    ASSERT_TRUE(eval("var fn = function () { throw new Error('callback failed'); };"));
    JS::RootedValue function(cx(), globalValue("fn"));
    JS::RootedObject none(cx());
    JSFunctionWrapper wrapper(cx(), none, function);
    JS::RootedValue result(cx());
    EXPECT_FALSE(wrapper.invoke(JS::HandleValueArray::empty(), &result));
    EXPECT_TRUE(_log.contains("callback failed"));
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
}

TEST_F(CallbackWrappersTest, WrappersOutlivingTheEngineAreInertAndSafe) {
    ASSERT_TRUE(eval("var fn = function () { return 1; };"));
    auto* callbackWrapper = new JSCallbackWrapper();
    std::unique_ptr<JSFunctionWrapper> wrapper;
    {
        // These roots must be gone before the engine is released, because a root takes itself off
        // its context's list when it is destroyed. The inner block ends them in time.
        JS::RootedValue function(cx(), globalValue("fn"));
        JS::RootedObject none(cx());
        wrapper = std::make_unique<JSFunctionWrapper>(cx(), none, function);
        callbackWrapper->setCallbackFunction(function);
    }
    ScriptingCore::getInstance()->releaseEngine();
    EXPECT_TRUE(callbackWrapper->callbackFunction().isUndefined());
    // There is no context left to root a value on. Undefined refers to nothing the collector
    // manages, so a plain local can serve as the result here.
    JS::Value ignored = JS::UndefinedValue();
    EXPECT_FALSE(wrapper->invoke(0, nullptr, JS::MutableHandleValue::fromMarkedLocation(&ignored)));
    // Both destructions run with no engine, so neither may touch script values or try to unlink
    // anything.
    wrapper.reset();
    callbackWrapper->release();
}

// A native callback made from a script function and run by a worker (a task
// pool's task) is refused there with one line, and the worker's last copy is
// let go on the main thread, where the wrapper's values live.
TEST_F(CallbackWrappersTest, AScriptCallbackRunOnAnotherThreadIsRefusedAndLetGoOnTheMainThread) {
    auto* scheduler = new Scheduler();
    // The queue gets a scheduler that only this test updates, so work posted from the worker waits
    // until the explicit update further down.
    MainThreadQueue::setScheduler(scheduler);
    defineGraph();
    ASSERT_TRUE(eval("var calls = 0; var fn = function () { ++calls; }; fn.label = 'fn';"));
    std::function<void()> callback;
    {
        JS::RootedValue function(cx(), globalValue("fn"));
        JS::RootedObject none(cx());
        ASSERT_TRUE(jsbg_from_function(cx(), function, none, &callback));
    }
    // The callback is moved in, not copied, so the worker has the last copy and emptying `task`
    // lets go of it on the wrong thread on purpose.
    std::thread worker([task = std::move(callback)]() mutable {
        task();
        task = nullptr;
    });
    // Joining first means that the log and the graph are read with no other thread at work.
    worker.join();
    EXPECT_TRUE(_log.contains("on a thread other than the script's was refused"));
    EXPECT_EQ(evalToString("calls"), "0");
    EXPECT_EQ(evalToString("graph.join(' ')"), "+root>fn")
        << "nothing of the wrapper was let go on the worker";
    scheduler->update(0);  // the posted release runs here
    drainPool();
    EXPECT_EQ(evalToString("graph.join(' ')"), "+root>fn -root>fn");
    // The queue is detached before the scheduler is released, so it is not left pointing at a
    // freed one.
    MainThreadQueue::setScheduler(nullptr);
    scheduler->release();
}

}  // namespace
}  // namespace test
}  // namespace lark
