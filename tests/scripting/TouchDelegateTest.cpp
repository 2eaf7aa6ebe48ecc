// Touch delegates registered from script (claiming only on true, removed
// by unregisterTouchDelegate) and the call-function action's
// initWithFunction.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "lark/actions/CallFuncN.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventTouch.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Touch.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/JSCallFuncBinding.h"
#include "lark/scripting/js-bindings/manual/JSTouchDelegate.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/scripting/TestNodeBinding.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {
namespace {

// Installs the native functions directly as globals. The numbers 2, 3 and 1 only set each
// function's length property; the natives check the argument count themselves.
void registerTouchFunctions(JSContext* cx, JS::HandleObject global) {
    JS_DefineFunction(cx, global, "registerStandardDelegate", JSB_registerStandardDelegate, 2, 0);
    JS_DefineFunction(cx, global, "registerTargetedDelegate", JSB_registerTargetedDelegate, 3, 0);
    JS_DefineFunction(cx, global, "unregisterTouchDelegate", JSB_unregisterTouchDelegate, 1, 0);
}

// Runs a script host together with a headless director, and feeds touches through the real event
// dispatcher, so delegates registered by a script are reached the way they are in the engine.
class TouchDelegateTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        startHeadlessDirector(Size(960, 640));
        _host = startInstalledHost({registerTestNodeBinding, registerTouchFunctions});
        ASSERT_TRUE(_host->isLive());
        _touch = new Touch();
        _touch->setTouchInfo(1, 10.0f, 10.0f);
    }

    void TearDown() override {
        // Gives back the reference that new Touch() created in SetUp.
        _touch->release();
        // Autoreleased actions and nodes go while the script host and director are still up, since
        // the action holds on to script values.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptHostTest::TearDown();
        shutDownDirector();
    }

    // Dispatches one event carrying the fixture's single touch. The event lives on the stack, so
    // nothing may keep a pointer to it after the dispatch.
    void touch(EventTouch::EventCode code) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({_touch});
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }

    ScriptingCore* _host = nullptr;
    Touch* _touch = nullptr;
};

TEST_F(TouchDelegateTest, ATargetedDelegateClaimsOnlyWhenItReturnsTrue) {
    ASSERT_TRUE(eval(
        "var seen = [];"
        "var claims = {onTouchBegan: function (t) { seen.push('began ' + (t.__cppCreated !== undefined));"
        "  return true; }, onTouchEnded: function () { seen.push('ended'); }};"
        "var numbers = {onTouchBegan: function () { seen.push('began 1'); return 1; },"
        "  onTouchEnded: function () { seen.push('ended 1'); }};"
        "registerTargetedDelegate(1, true, claims); registerTargetedDelegate(-1, false, numbers);"));
    touch(EventTouch::EventCode::BEGAN);
    touch(EventTouch::EventCode::ENDED);
    // Priority -1 is served before 1, so "began 1" comes first although that delegate was
    // registered second. It returned the number 1, not true, so it did not claim the touch and
    // "ended 1" is missing; the other delegate claimed it and hears the end.
    EXPECT_EQ(evalToString("seen.join('|')"), "began 1|began true|ended");
    ASSERT_TRUE(eval("seen = []; unregisterTouchDelegate(claims); unregisterTouchDelegate(numbers);"));
    touch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(evalToString("seen.length"), "0");
    EXPECT_FALSE(eval("registerTargetedDelegate(0, true);"));
    EXPECT_TRUE(_log.contains("wrong number of arguments: 2, was expecting 3"));
    EXPECT_FALSE(eval("registerStandardDelegate();"));
    EXPECT_TRUE(_log.contains("wrong number of arguments: 0, was expecting 2"));
}

TEST_F(TouchDelegateTest, AStandardDelegateHearsTouchListsAndGoesWithTheEngine) {
    ASSERT_TRUE(
        eval("var counts = [];"
             "var all = {onTouchesBegan: function (touches) { counts.push(touches.length); },"
             "  onTouchesMoved: function () { throw new Error('moved handler'); }};"
             "registerStandardDelegate(all);"));
    touch(EventTouch::EventCode::BEGAN);
    touch(EventTouch::EventCode::MOVED);
    // The first dispatch pushes a list length of 1. The handler for the second throws, which ends
    // in the log and leaves the counts alone.
    EXPECT_EQ(evalToString("counts.join()"), "1");
    EXPECT_TRUE(_log.contains("moved handler"));
    // Still registered when the engine goes: unregistered then, no leak.
    _host->releaseEngine();
    // No expectation follows, because the point is that a dispatch with no script engine behind it
    // passes without reaching the old delegate.
    touch(EventTouch::EventCode::BEGAN);
}

TEST_F(TouchDelegateTest, CallFunctionActionsCallTheScriptWithTheNodeAndExtraData) {
    JS::RootedObject globalObject(cx(), global());
    // The direct JSAPI calls in this test need a current realm on the context.
    JSAutoRealm realm(cx(), globalObject);
    auto* action = new CallFuncN();
    action->autorelease();
    // The action borrows the node's type class, since the test only needs a script object tied to
    // this native; initWithFunction is then defined on that one object.
    JS::RootedObject actionObject(cx(),
                                  jsb_create_script_object_for_ref(cx(), action, testNodeTypeClass(), "act"));
    ASSERT_TRUE(
        JS_DefineFunction(cx(), actionObject, "initWithFunction", js_lark_CallFunc_initWithFunction, 1, 0));
    ASSERT_TRUE(JS_DefineProperty(cx(), globalObject, "action", actionObject, 0));
    ASSERT_TRUE(
        eval("var got = null; var receiver = {name: 'receiver'};"
             "action.initWithFunction(function (node, extra) {"
             "  got = [this.name, node.getTag(), extra.value].join(); }, receiver, {value: 'extra'});"));
    EXPECT_FALSE(eval("action.initWithFunction();"));
    EXPECT_TRUE(_log.contains("Invalid number of arguments"));
    Node* node = Node::create();
    node->setTag(9);
    action->startWithTarget(node);
    action->execute();
    // Three sources meet in one string: the name from the receiver used as `this`, the tag 9 of
    // the target node, and the value from the extra data. join() without an argument separates
    // them with commas.
    EXPECT_EQ(evalToString("got"), "receiver,9,extra");
    // The same function placed on an object with no native behind it must report an error instead
    // of using a missing action.
    ASSERT_TRUE(eval("var plain = {initWithFunction: action.initWithFunction};"));
    EXPECT_FALSE(eval("plain.initWithFunction(function () {});"));
    EXPECT_TRUE(_log.contains("Invalid Native Object"));
}

}  // namespace
}  // namespace test
}  // namespace lark
