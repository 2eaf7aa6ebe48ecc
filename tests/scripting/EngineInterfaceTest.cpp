// The host as the engine's script engine: life-cycle events reach script
// overrides only, action and component events, touches with temporary
// script objects, the native-reference graph of the jsb object, and
// handlers that throw.
#include <gtest/gtest.h>

#include <vector>

#include "lark/actions/DelayTime.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventTouch.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/Touch.h"
#include "lark/scene/Component.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/scripting/TestNodeBinding.h"

namespace lark {
namespace test {
namespace {

// Fires engine events at the host from native code and reads back, as strings, what script
// handlers recorded. SetUp starts a host with the test node class, and bindAs gives a native a
// script object under a global name, so that a script can put handlers on it. Most tests first
// send an event with no handler or an unknown kind, then define the handler and send again, which
// works because methods are looked up at the time of the event. The natives are reference counted,
// and tests that need one for longer pair retain with release.
class EngineInterfaceTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        // The host must be the installed script engine, not just a running one:
        // ScriptEngineManager's static calls below reach it without being given a host.
        _host = startInstalledHost({registerTestNodeBinding});
        ASSERT_TRUE(_host->isLive());
    }

    // Binds a native to a new script object stored as the global `name`.
    void bindAs(Ref* native, const char* name) {
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        // Every native bound here gets the test node's type class, including actions and
        // components, since these tests need only an object to hang handlers on. The object is
        // rooted because defining the property can allocate and so trigger a collection.
        JS::RootedObject object(cx(),
                                jsb_create_script_object_for_ref(cx(), native, testNodeTypeClass(), name));
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(JS_DefineProperty(cx(), globalObject, name, object, JSPROP_ENUMERATE));
    }

    ScriptingCore* _host = nullptr;
};

TEST_F(EngineInterfaceTest, NodeEnterReachesOnlyAScriptOverride) {
    // Plain inherits onEnter unchanged and Custom replaces it, so the pair shows both sides of the
    // override check. The override calls the base method itself, which must run the native body
    // and not send the event to the script again.
    ASSERT_TRUE(
        eval("var calls = [];"
             "function Plain() { this.ctor(); } Plain.prototype = Object.create(TestNode.prototype);"
             "function Custom() { this.ctor(); } Custom.prototype = Object.create(TestNode.prototype);"
             "Custom.prototype.onEnter = function (arg) { calls.push('enter ' + arg);"
             "  TestNode.prototype.onEnter.call(this); calls.push('base ran'); };"
             "Custom.prototype.onExit = function () { calls.push('exit'); };"
             "Custom.prototype.cleanup = function () { calls.push('cleanup'); };"
             "var plain = new Plain(), custom = new Custom(); plain.retain(); custom.retain();"));
    std::vector<int> resumed;
    // The first hook records 1 and the third records 4, so the vector shows which hook ran and in
    // what order; the second hook is left empty.
    _host->setScheduleHooks(
        {[&](JSObject*) { resumed.push_back(1); }, nullptr, [&](JSObject*) { resumed.push_back(4); }});
    ASSERT_TRUE(eval("plain.onEnter();"));  // the native default: no script call
    EXPECT_EQ(evalToString("calls.length"), "0");
    ASSERT_TRUE(eval("custom.onEnter();"));  // the script override through the engine
    // A call made by the script passes its own arguments, here none, hence 'enter undefined'. The
    // engine-driven call further down passes 1.
    EXPECT_EQ(evalToString("calls.join('|')"), "enter undefined|base ran");

    // Driven by the engine: the event goes to the override, which runs the native body once.
    ASSERT_TRUE(eval("calls = [];"));
    JS::RootedObject globalObject(cx(), global());
    JS::RootedValue customValue(cx());
    {
        // The realm is left again before custom->onEnter(), so the host has to enter the script
        // global's realm on its own, as it must when the engine calls it.
        JSAutoRealm realm(cx(), globalObject);
        ASSERT_TRUE(JS_GetProperty(cx(), globalObject, "custom", &customValue));
    }
    auto* custom = static_cast<Node*>(jsb_native_of(&customValue.toObject()));
    ASSERT_NE(custom, nullptr);
    custom->onEnter();
    EXPECT_EQ(evalToString("calls.join('|')"), "enter 1|base ran");
    EXPECT_TRUE(custom->isRunning());
    // Exactly one entry: the two onEnter calls made from script above ran no hook, and only the
    // engine-driven one did.
    EXPECT_EQ(resumed, std::vector<int>{1});
    custom->cleanup();
    EXPECT_EQ(evalToString("calls[calls.length - 1]"), "cleanup");
    EXPECT_EQ(resumed, (std::vector<int>{1, 4})) << "schedules are cancelled before the script's cleanup";
    ASSERT_TRUE(eval("plain.release(); custom.release();"));
}

TEST_F(EngineInterfaceTest, ActionUpdateAndComponentEvents) {
    // DelayTime::create takes no part in running the action here; the test sends the update event
    // by hand.
    DelayTime* action = DelayTime::create(1.0f);
    bindAs(action, "action");
    // The value travels by pointer. 0.25 is exact in binary floating point, so the script's number
    // prints as "0.25" with no rounding tail.
    float progress = 0.25f;
    EXPECT_FALSE(ScriptEngineManager::sendActionEventToScript(action, kActionUpdate, &progress))
        << "no override, no call";
    ASSERT_TRUE(eval("action.update = function (t) { this.seen = t; };"));
    EXPECT_TRUE(ScriptEngineManager::sendActionEventToScript(action, kActionUpdate, &progress));
    EXPECT_EQ(evalToString("action.seen"), "0.25");
    // The update method exists by now, so the false answer comes from the event kind alone.
    EXPECT_FALSE(ScriptEngineManager::sendActionEventToScript(action, 3, &progress));

    auto* component = new Component();
    component->autorelease();
    bindAs(component, "component");
    int32_t update = kComponentOnUpdate;
    // The record holds addresses of these locals, so they must outlive each send. The same record
    // is sent twice, and only the method added in between changes the answer.
    ComponentEventScriptData data{component, &update};
    ScriptEventRecord event(kComponentEvent, &data);
    EXPECT_EQ(_host->sendScriptEvent(&event), 0) << "a missing method answers false";
    ASSERT_TRUE(eval("component.update = function (dt) { this.dt = dt; };"));
    EXPECT_EQ(_host->sendScriptEvent(&event), 1);
    EXPECT_EQ(evalToString("component.dt"), "1") << "components get 1, not the frame time";
}

TEST_F(EngineInterfaceTest, TouchObjectsLiveForOneCallOnly) {
    Node* listener = Node::create();
    bindAs(listener, "listener");
    auto* touch = new Touch();
    touch->autorelease();
    touch->setTouchInfo(3, 10.0f, 20.0f);
    EventTouch touchEvent;
    // The handler keeps its touch in a global on purpose: the script object then outlives the
    // call, and the test can tell an unbound object from a collected one.
    ASSERT_TRUE(
        eval("var kept = null;"
             "listener.onTouchBegan = function (touch, event) { kept = touch;"
             "  this.marked = touch.__cppCreated !== undefined && __isObjectValid(touch)"
             "    && __isObjectValid(event); return true; };"));
    JS::RootedValue result(cx());
    // Kind 0 selects onTouchBegan, and the handler's own return value comes back through result.
    EXPECT_TRUE(_host->dispatchTouchEvent(listener, 0, touch, &touchEvent, &result));
    EXPECT_TRUE(result.isTrue());
    EXPECT_EQ(evalToString("listener.marked"), "true");
    EXPECT_EQ(evalToString("__isObjectValid(kept)"), "false")
        << "the kept touch no longer maps to the native";
    EXPECT_EQ(jsb_find_proxy_by_native(touch), nullptr);
    EXPECT_FALSE(_host->dispatchTouchEvent(listener, 7, touch, &touchEvent)) << "kind 7 has no method";

    ASSERT_TRUE(eval("listener.onTouchesMoved = function (touches) { this.count = touches.length; };"));
    // The same touch is listed twice and the script still sees a length of 2, so duplicates are
    // not merged. Kind 1 selects onTouchesMoved.
    std::vector<Touch*> touches{touch, touch};
    TouchesScriptData data{1, listener, &touches, &touchEvent};
    ScriptEventRecord event(kTouchesEvent, &data);
    EXPECT_EQ(_host->sendScriptEvent(&event), 1);
    EXPECT_EQ(evalToString("listener.count"), "2");
}

TEST_F(EngineInterfaceTest, HandlersThatThrowAreReportedAndAnswerFalse) {
    Node* listener = Node::create();
    bindAs(listener, "listener");
    DelayTime* action = DelayTime::create(1.0f);
    bindAs(action, "action");
    // One loop puts the same throwing handlers on both objects, and each error names its method,
    // so the log shows exactly which handlers ran. The config handler is a global function with
    // its own message.
    ASSERT_TRUE(
        eval("['onTouchBegan', 'onTouchesEnded', 'onMouseDown', '_onKeyPressed', 'onFocusChanged', 'update']"
             ".forEach(function (name) { listener[name] = action[name] = function () {"
             "  throw new Error('thrown by ' + name); }; });"
             "function __onParseConfig() { throw new Error('config'); }"));
    auto* touch = new Touch();
    touch->autorelease();
    EventTouch touchEvent;
    std::vector<Touch*> touches{touch};
    float progress = 0.5f;
    _log.clear();
    // Each number picks a method: touch kind 0 is onTouchBegan, touches kind 2 is onTouchesEnded,
    // mouse kind 1 is onMouseDown, and true for the key means _onKeyPressed. The touch event
    // merely stands in as the event argument of the mouse and key calls.
    EXPECT_FALSE(_host->dispatchTouchEvent(listener, 0, touch, &touchEvent));
    EXPECT_FALSE(_host->dispatchTouchesEvent(listener, 2, touches, &touchEvent));
    EXPECT_FALSE(_host->dispatchMouseEvent(listener, 1, &touchEvent));
    EXPECT_FALSE(_host->dispatchKeyboardEvent(listener, 13, true, &touchEvent));
    EXPECT_FALSE(_host->dispatchFocusEvent(listener, nullptr, listener));
    EXPECT_FALSE(ScriptEngineManager::sendActionEventToScript(action, kActionUpdate, &progress));
    EXPECT_FALSE(_host->passConfigToScript(1, "text"));
    for (const char* name :
         {"onTouchBegan", "onTouchesEnded", "onMouseDown", "_onKeyPressed", "onFocusChanged", "update"}) {
        EXPECT_TRUE(_log.contains(std::string("thrown by ") + name)) << name;
    }
    EXPECT_TRUE(_log.contains(": Error: config"));
    // A reported exception must also be cleared, or it would surface in a later, unrelated call on
    // the same context.
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    // The temporary touch object must be unbound on the throwing path too.
    EXPECT_EQ(jsb_find_proxy_by_native(touch), nullptr);
}

TEST_F(EngineInterfaceTest, CallFunctionOfOwnerCallsOnlyExistingMethods) {
    JS::RootedObject globalObject(cx(), global());
    JSAutoRealm realm(cx(), globalObject);
    // 'nothing' exists but holds undefined, which must be treated like a method that is absent.
    ASSERT_TRUE(eval("var owner = {twice: function (n) { return 2 * n; }, nothing: undefined};"));
    JS::RootedValue owner(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), globalObject, "owner", &owner));
    JS::RootedValueArray<1> args(cx());
    args[0].setInt32(21);
    JS::RootedValue result(cx());
    ASSERT_TRUE(_host->callFunctionOfOwner(owner, "twice", args, &result));
    EXPECT_EQ(result.toInt32(), 42);
    EXPECT_FALSE(_host->callFunctionOfOwner(owner, "missing", args, &result));
    // The failed call overwrites the 42 left from the call before, so a caller cannot mistake an
    // old result for a new one.
    EXPECT_TRUE(result.isUndefined());
    EXPECT_FALSE(_host->callFunctionOfOwner(owner, "nothing", args, &result));
    JS::RootedValue notAnObject(cx(), JS::Int32Value(3));
    EXPECT_FALSE(_host->callFunctionOfOwner(notAnObject, "twice", args, &result));
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
}

TEST_F(EngineInterfaceTest, NativeReferenceGraphCallsTheBootScriptsFunctions) {
    Node* owner = Node::create();
    Node* child = Node::create();
    // The parent link matters later: unregisterChildNativeRefs(owner) finds the child through it.
    owner->addChild(child);
    bindAs(owner, "ownerObject");
    bindAs(child, "childObject");
    // Without the functions nothing happens and nothing breaks.
    _host->registerNativeRef(owner, child);
    _host->registerRootNativeRef(child);
    EXPECT_EQ(evalToString("typeof jsb._root"), "object") << "_root is made when missing";
    ASSERT_TRUE(
        eval("var graph = [];"
             "function name(o) { return o === jsb._root ? 'root' : o === ownerObject ? 'owner'"
             "  : o === childObject ? 'child' : 'other'; }"
             "jsb.registerNativeRef = function (o, t) { graph.push('+' + name(o) + '>' + name(t)); };"
             "jsb.unregisterNativeRef = function (o, t) { graph.push('-' + name(o) + '>' + name(t)); };"
             "jsb.unregisterAllNativeRefs = function (o) { graph.push('*' + name(o) + ':' + "
             "arguments.length); };"));
    _host->registerNativeRef(owner, child);
    _host->registerRootNativeRef(child);
    _host->unregisterNativeRef(owner, child);
    _host->unregisterRootNativeRef(child);
    _host->unregisterChildNativeRefs(owner);
    _host->unregisterAllNativeRefs(owner);
    Node* unbound = Node::create();
    _host->registerNativeRef(owner, unbound);  // no script object: nothing
    // The second '-owner>child' comes from unregisterChildNativeRefs, which uses the same script
    // function once per child. The ':1' shows that unregisterAllNativeRefs gets the owner as its
    // single argument.
    EXPECT_EQ(evalToString("graph.join(' ')"),
              "+owner>child +root>child -owner>child -root>child -owner>child *owner:1");

    JS::RootedObject globalObject(cx(), global());
    JSAutoRealm realm(cx(), globalObject);
    JS::RootedValue plain(cx());
    ASSERT_TRUE(eval("var plainObject = {}; graph = [];"));
    ASSERT_TRUE(JS_GetProperty(cx(), globalObject, "plainObject", &plain));
    // Unrooting the plain object leaves no entry, while unrooting childObject, which is bound to a
    // native, records '-root>child'. Rooting and linking accept the plain object, which name()
    // reports as 'other'.
    jsb_unroot_script_value(plain);
    jsb_root_script_value(plain);
    JS::RootedValue childValue(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), globalObject, "childObject", &childValue));
    jsb_unroot_script_value(childValue);
    jsb_link_script_values(childValue, plain);
    EXPECT_EQ(evalToString("graph.join(' ')"), "+root>other -root>child +child>other");
}

TEST_F(EngineInterfaceTest, RootingOnDemandKeepsTheObjectAcrossCollections) {
    Node* node = Node::create();
    node->retain();
    bindAs(node, "rootedOne");
    // The delete works because bindAs defines the global without JSPROP_PERMANENT. Afterwards no
    // script variable refers to the object.
    ASSERT_TRUE(eval("rootedOne.extra = 'kept'; delete this.rootedOne;"));
    // Unrooting first makes sure that the rooting asked for on the next line is what keeps the
    // object alive.
    _host->unrootScriptObjectOf(node);
    _host->rootScriptObjectOf(node);
    EXPECT_TRUE(node->_rooted);
    _host->garbageCollect();
    JSNativeProxy* proxy = jsb_find_proxy_by_native(node);
    ASSERT_NE(proxy, nullptr);
    JS::RootedObject globalObject(cx(), global());
    JSAutoRealm realm(cx(), globalObject);
    JS::RootedObject object(cx(), proxy->jsobj);
    JS::RootedValue extra(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), object, "extra", &extra));
    // The extra property proves that this is the original script object and not a fresh one made
    // for the same native.
    EXPECT_TRUE(extra.isString());
    EXPECT_EQ(_host->scriptType(), kScriptTypeJavascript);
    node->release();
}

}  // namespace
}  // namespace test
}  // namespace lark
