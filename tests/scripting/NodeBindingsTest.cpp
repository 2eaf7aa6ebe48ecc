// The hand-written node bindings from script: a tree built and placed by
// script is the engine's tree, the life-cycle methods a script subclass
// calls from its overrides run the native step once without calling the
// override back, touch lists, the scene's cameras, and hostile calls (wrong
// counts and types, dead natives, natives dying or collections running
// inside a conversion) that end in the binding's error, never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lark/base/EventTouch.h"
#include "lark/base/Touch.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Layer.h"
#include "lark/scene/Scene.h"
#include "lark/scripting/js-bindings/manual/JSBActionBindings.h"
#include "lark/scripting/js-bindings/manual/JSBNodeBindings.h"
#include "tests/scripting/NodeActionTestFixture.h"

namespace lark {
namespace test {
namespace {

// Adds nothing to the base; it gives these tests a suite name of their own.
class NodeBindingsTest : public NodeActionBindingTest {};

// Reads each function's property descriptor in script and compares it as one string. The row for
// `setPosition` expects "1 true true false": length, enumerable, writable, configurable.
TEST_F(NodeBindingsTest, InstallsEachFunctionWithItsDeclaredLengthAndAttributes) {
    // owner is a script expression pasted into the evaluated text, so it may name a class or its
    // prototype. enumerable also stands for writable, as the two go together in these rows.
    struct Row {
        const char* owner;
        const char* name;
        int length;
        bool enumerable;
    };
    // length is the declared value, not the accepted count: convertToWorldSpace declares 0 and
    // takes 0 or 1, while setPosition declares 1 and also takes x and y.
    const Row rows[] = {
        {"lk.Node.prototype", "onEnter", 0, true},
        {"lk.Node.prototype", "onExit", 0, true},
        {"lk.Node.prototype", "onEnterTransitionDidFinish", 0, true},
        {"lk.Node.prototype", "onExitTransitionDidStart", 0, true},
        {"lk.Node.prototype", "cleanup", 0, true},
        {"lk.Node.prototype", "setPosition", 1, true},
        {"lk.Node.prototype", "setContentSize", 1, true},
        {"lk.Node.prototype", "setAnchorPoint", 1, true},
        {"lk.Node.prototype", "setColor", 1, true},
        {"lk.Node.prototype", "convertToWorldSpace", 0, true},
        {"lk.Node.prototype", "convertToWorldSpaceAR", 0, true},
        {"lk.Node.prototype", "setAdditionalTransform", 1, true},
        {"lk.EventTouch.prototype", "getTouches", 0, true},
        {"lk.EventTouch.prototype", "setTouches", 0, true},
        {"lk.Layer.prototype", "init", 0, true},
        {"lk.Scene.prototype", "init", 0, true},
        {"lk.Scene.prototype", "setPhysics3DDebugCamera", 1, true},
        {"lk.Scene.prototype", "initWithPhysics", 0, true},
        {"lk.Scene.prototype", "setNavMeshDebugCamera", 1, true},
        {"lk.Scene.prototype", "getPhysics3DWorld", 0, true},
        {"lk.Scene.prototype", "getNavMesh", 0, true},
        {"lk.Scene.prototype", "setNavMesh", 1, true},
        {"lk.BezierBy", "create", 2, false},
        {"lk.BezierBy.prototype", "initWithDuration", 2, true},
        {"lk.BezierTo", "create", 2, false},
        {"lk.BezierTo.prototype", "initWithDuration", 2, true},
        {"lk.CardinalSplineBy", "create", 2, false},
        {"lk.CardinalSplineTo", "create", 2, false},
        {"lk.CardinalSplineTo.prototype", "initWithDuration", 3, true},
        {"lk.CatmullRomBy", "create", 2, false},
        {"lk.CatmullRomBy.prototype", "initWithDuration", 2, true},
        {"lk.CatmullRomTo", "create", 2, false},
        {"lk.CatmullRomTo.prototype", "initWithDuration", 2, true},
        {"lk.ActionInterval.prototype", "repeat", 1, true},
        {"lk.ActionInterval.prototype", "repeatForever", 0, true},
        {"lk.ActionInterval.prototype", "_speed", 1, true},
        {"lk.ActionInterval.prototype", "easing", 0, true},
        {"lk.Sequence", "create", 0, false},
        {"lk.Spawn", "create", 0, false},
        {"lk.CallFunc", "create", 1, false},
        {"lk.CallFunc.prototype", "initWithFunction", 1, true},
    };
    // Only own properties count here. A BezierTo without its own `create` would not pass by
    // inheriting BezierBy's: the descriptor would be undefined and reading its value would throw.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.owner) + "." + row.name);
        const std::string descriptor =
            std::string("Object.getOwnPropertyDescriptor(") + row.owner + ", '" + row.name + "')";
        // Enumerable methods stay writable; read-only statics are neither.
        const std::string expected =
            std::to_string(row.length) + (row.enumerable ? " true true" : " false false") + " false";
        EXPECT_EQ(evalToString("(function (d) { return [d.value.length, d.enumerable, d.writable, "
                               "d.configurable].join(' '); })(" +
                               descriptor + ")"),
                  expected);
    }
}

// Nodes a and b get the same placement through the two call forms, separate numbers and a record,
// so one set of expectations covers both.
TEST_F(NodeBindingsTest, TreeBuiltAndPlacedByScriptIsTheEnginesTree) {
    ASSERT_TRUE(eval(
        "var scene = new lk.Scene(); var layer = new lk.Layer(); var a = new lk.Node(), b = new lk.Node();"
        "var inits = [scene.init(), layer.init()];"
        "scene.addChild(layer); layer.addChild(a); layer.addChild(b);"
        "layer.setPosition(100, 0);"
        "a.setPosition(10, 20); b.setPosition({x: 10, y: 20});"
        "a.setContentSize(30, 40); b.setContentSize({width: 30, height: 40});"
        "a.setAnchorPoint(0.25, 0.75); b.setAnchorPoint({x: 0.25, y: 0.75});"
        "a.setColor({r: 256, g: -1, b: 10});"
        "var world = a.convertToWorldSpace(), worldAR = a.convertToWorldSpaceAR();"
        "var inner = a.convertToWorldSpaceAR({x: 1, y: 2});"));
    EXPECT_EQ(evalToString("inits"), "true,true");
    auto* scene = nativeOf<Scene>("scene");
    auto* layer = nativeOf<Layer>("layer");
    Node* a = nativeOf<Node>("a");
    Node* b = nativeOf<Node>("b");
    // Stops the test here if a variable has no native, since the lines below dereference all four.
    ASSERT_TRUE(scene != nullptr && layer != nullptr && a != nullptr && b != nullptr);
    EXPECT_EQ(layer->getParent(), scene);
    EXPECT_EQ(a->getParent(), layer);
    EXPECT_EQ(b->getParent(), layer);
    EXPECT_EQ(layer->getChildrenCount(), 2u);
    for (Node* node : {a, b}) {
        EXPECT_EQ(node->getPosition(), Vec2(10, 20));
        EXPECT_TRUE(node->getContentSize().equals(Size(30, 40)));
        EXPECT_EQ(node->getAnchorPoint(), Vec2(0.25f, 0.75f));
    }
    // Channels are clamped to 0..255: 256 becomes 255 and -1 becomes 0. Plain truncation to a byte
    // would give 0 and 255 instead.
    EXPECT_EQ(a->getColor(), Color3B(0, 255, 10));
    // The anchor point lies at the node's position in its parent.
    EXPECT_EQ(evalToString("worldAR.x + ',' + worldAR.y"), "110,20");
    // The origin lies the anchor's share of the size below and left of it.
    EXPECT_EQ(evalToString("world.x + ',' + world.y"), "102.5,-10");
    // The given point is measured from the anchor: 100 + 10 + 1 = 111 and 0 + 20 + 2 = 22. For
    // `world` above, the anchor's share of the size is 0.25 * 30 = 7.5 and 0.75 * 40 = 30, taken
    // from (110, 20).
    EXPECT_EQ(evalToString("inner.x + ',' + inner.y"), "111,22");
}

// The sixteen numbers are column by column, so the translation sits at indices 12 and 13, here 7
// and 3. A plain array and a Float32Array of the same numbers must act alike.
TEST_F(NodeBindingsTest, AdditionalTransformTakesAnAffineRecordOrSixteenNumbers) {
    ASSERT_TRUE(
        eval("var a = new lk.Node(), b = new lk.Node(), c = new lk.Node();"
             "a.setAdditionalTransform({a: 1, b: 0, c: 0, d: 1, tx: 5, ty: 0});"
             "var m = [1,0,0,0, 0,1,0,0, 0,0,1,0, 7,3,0,1];"
             "b.setAdditionalTransform(m); c.setAdditionalTransform(new Float32Array(m));"));
    // The nodes have no position or size of their own, so mapping the zero point leaves just the
    // translation of the additional transform.
    EXPECT_EQ(nativeOf<Node>("a")->convertToWorldSpace(Vec2::ZERO), Vec2(5, 0));
    EXPECT_EQ(nativeOf<Node>("b")->convertToWorldSpace(Vec2::ZERO), Vec2(7, 3));
    EXPECT_EQ(nativeOf<Node>("c")->convertToWorldSpace(Vec2::ZERO), Vec2(7, 3));
}

// Sub is a plain script class: its function calls `this.ctor()` to get a native, and its onEnter
// calls the prototype's. If that inner call went back to the override, it would recurse instead of
// running the native step.
TEST_F(NodeBindingsTest, ScriptOverrideOfOnEnterRunsOnceAndTheNativeStepOnce) {
    int nativeEnters = 0;
    ASSERT_TRUE(eval(
        "var calls = [];"
        "var Sub = function () { this.ctor(); };"
        "Sub.prototype = Object.create(lk.Node.prototype);"
        "Sub.prototype.onEnter = function () { calls.push('script'); lk.Node.prototype.onEnter.call(this); };"
        "var parent = new lk.Node(), child = new Sub(); parent.addChild(child);"));
    Node* parent = nativeOf<Node>("parent");
    Node* child = nativeOf<Node>("child");
    ASSERT_TRUE(parent != nullptr && child != nullptr);
    int parentEnters = 0;
    // These callbacks count native enter steps, while `calls` counts runs of the override, so the
    // two can be compared. The lambdas refer to locals of this test, so neither node may be
    // entered after it returns.
    parent->setOnEnterCallback([&parentEnters] { ++parentEnters; });
    child->setOnEnterCallback([&nativeEnters] { ++nativeEnters; });
    // The parent has no override: its script call runs the native step,
    // which enters the child through the child's script override.
    ASSERT_TRUE(eval("parent.onEnter();"));
    EXPECT_EQ(parentEnters, 1);
    EXPECT_EQ(nativeEnters, 1);
    EXPECT_EQ(evalToString("calls"), "script");
    EXPECT_TRUE(child->isRunning());
    // The host's mark for a call coming from script must be off again once the outermost call has
    // returned.
    EXPECT_FALSE(_host->isCallingFromScript());
    // Entered again by the engine: the override once more, the native once more.
    parent->onExit();
    parent->onEnter();
    // The second round starts in C++ rather than script, and the override still runs once and
    // reaches the native step once: both totals go from one to two.
    EXPECT_EQ(nativeEnters, 2);
    EXPECT_EQ(evalToString("calls"), "script,script");
}

// Two overrides throw on either side of the native step. `late` has already run it, so the engine
// must not repeat it; `early` never reached it, so the engine has to supply it. Either way the
// count ends at 1.
TEST_F(NodeBindingsTest, OverrideThrowingAfterTheNativeStepDoesNotRunItTwice) {
    int afterSuper = 0;
    int beforeSuper = 0;
    ASSERT_TRUE(
        eval("var parent = new lk.Node(), late = new lk.Node(), early = new lk.Node();"
             "late.onEnter = function () { lk.Node.prototype.onEnter.call(this); throw new Error('late'); };"
             "early.onEnter = function () { throw new Error('early'); };"
             "parent.addChild(late); parent.addChild(early);"));
    nativeOf<Node>("late")->setOnEnterCallback([&afterSuper] { ++afterSuper; });
    nativeOf<Node>("early")->setOnEnterCallback([&beforeSuper] { ++beforeSuper; });
    // Called from C++, so there is no script caller to catch the errors. The throw from `late`
    // does not keep its sibling from being entered, and its message is found in the log
    // afterwards.
    nativeOf<Node>("parent")->onEnter();
    EXPECT_EQ(afterSuper, 1);
    // An override that failed before reaching the node's step leaves it to
    // the engine, which enters the node itself.
    EXPECT_EQ(beforeSuper, 1);
    EXPECT_TRUE(nativeOf<Node>("early")->isRunning());
    EXPECT_TRUE(_log.contains("late"));
}

// Each override records its name and then calls the prototype's method. A native step that
// dispatched back to the override would show up as a repeated name in `calls`. The calls run in
// life-cycle order, so the node has left the running state by the end.
TEST_F(NodeBindingsTest, EveryLifecycleMethodRunsTheNativeStepWithoutCallingTheOverride) {
    ASSERT_TRUE(
        eval("var calls = []; var n = new lk.Node();"
             "['onEnter', 'onExit', 'onEnterTransitionDidFinish', 'onExitTransitionDidStart', 'cleanup']"
             ".forEach(function (name) { n[name] = function () { calls.push(name);"
             "  lk.Node.prototype[name].call(this); }; });"
             "n.onEnter(); n.onEnterTransitionDidFinish(); n.onExitTransitionDidStart(); n.onExit();"
             "n.cleanup();"));
    EXPECT_EQ(evalToString("calls"),
              "onEnter,onEnterTransitionDidFinish,onExitTransitionDidStart,onExit,cleanup");
    EXPECT_FALSE(nativeOf<Node>("n")->isRunning());
    EXPECT_FALSE(_host->isCallingFromScript());
}

// Entries that are not touches are dropped rather than refused: of the five entries, 5, null and
// {} vanish and t1 and t2 move up to indices 0 and 1.
TEST_F(NodeBindingsTest, TouchListsHoldTheTouchesOfTheArrayInOrder) {
    ASSERT_TRUE(
        eval("var e = new lk.EventTouch(), t1 = new lk.Touch(), t2 = new lk.Touch();"
             "e.setTouches([t1, 5, null, {}, t2]); var got = e.getTouches();"));
    auto* event = nativeOf<EventTouch>("e");
    ASSERT_NE(event, nullptr);
    // The size is asserted, not just expected, because the next lines index the list.
    ASSERT_EQ(event->getTouches().size(), 2u);
    EXPECT_EQ(event->getTouches()[0], nativeOf<Touch>("t1"));
    EXPECT_EQ(event->getTouches()[1], nativeOf<Touch>("t2"));
    // `===` demands the same script objects that were passed in, not new wrappers around the same
    // natives.
    EXPECT_EQ(evalToString("got.length + ' ' + (got[0] === t1) + ' ' + (got[1] === t2)"), "2 true true");
}

TEST_F(NodeBindingsTest, SceneCamerasAndPhysicsStart) {
    ASSERT_TRUE(
        eval("var s = new lk.Scene(), cam = new lk.Camera(); s.init();"
             "s.setPhysics3DDebugCamera(cam); s.setNavMeshDebugCamera(cam);"
             "var physics = s.initWithPhysics();"));
    auto* scene = nativeOf<Scene>("s");
    auto* camera = nativeOf<Camera>("cam");
    EXPECT_EQ(scene->getPhysics3DDebugCamera(), camera);
    EXPECT_EQ(scene->getNavMeshDebugCamera(), camera);
    // Only the type is checked, so the test holds whether or not the physics start succeeds.
    EXPECT_EQ(evalToString("typeof physics"), "boolean");
    // Null clears the nav mesh camera. The physics camera differs: the error table in
    // HostileCallsEndInTheBindingsError expects null to be refused there.
    ASSERT_TRUE(eval("s.setNavMeshDebugCamera(null);"));
    EXPECT_EQ(scene->getNavMeshDebugCamera(), nullptr);
}

// Runs every bad call on the same four objects, whose natives stay alive throughout, so each error
// comes from the call itself and not from a dead object.
TEST_F(NodeBindingsTest, HostileCallsEndInTheBindingsError) {
    ASSERT_TRUE(
        eval("var a = new lk.Node(), s = new lk.Scene(), l = new lk.Layer(), e = new lk.EventTouch();"));
    // Messages are compared whole. Some bindings lead with their function's name and others, such
    // as setPosition, do not; scripts see that difference, so unifying the texts breaks rows here.
    // Wrong types include natives of another class: a Layer is a Node but no Scene, so
    // `lk.Scene.prototype.init.call(l)` is an invalid object.
    const ErrorCase cases[] = {
        {"a.setPosition(1, 2, 3)", "wrong number of arguments: 3, was expecting 1"},
        {"a.setPosition()", "wrong number of arguments: 0, was expecting 1"},
        {"a.setPosition('x')", "Error processing arguments"},
        {"a.setContentSize(null)", "Error processing arguments"},
        {"a.setAnchorPoint(1, Symbol())", "can't convert symbol to number"},
        {"a.setColor()", "js_lark_Node_setColor : wrong number of arguments: 0, was expecting 1"},
        {"a.setColor(5)", "js_lark_Node_setColor : Error processing arguments"},
        {"a.convertToWorldSpace(1, 2)",
         "js_lark_LKNode_convertToWorldSpace : wrong number of arguments: 2, was expecting 0 or 1"},
        {"a.convertToWorldSpaceAR({x: 1})",
         "js_lark_LKNode_convertToWorldSpaceAR : Error processing arguments"},
        {"a.setAdditionalTransform([1, 2, 3])",
         "js_lark_Node_setAdditionalTransform : wrong number of arguments"},
        {"a.setAdditionalTransform(new Int8Array(16))",
         "js_lark_Node_setAdditionalTransform : wrong number of arguments"},
        {"a.setAdditionalTransform(new Float32Array(3))",
         "js_lark_Node_setAdditionalTransform : wrong number of arguments"},
        {"a.setAdditionalTransform(7)", "js_lark_Node_setAdditionalTransform : wrong number of arguments"},
        // What the script a conversion runs throws is the error, not the
        // binding's own.
        {"a.setAdditionalTransform({b: 0, c: 0, d: 1, tx: 0, ty: 0,\n"
         "    get a() { throw new Error('from a getter'); }})",
         "from a getter"},
        {"a.setAdditionalTransform()", "js_lark_Node_setAdditionalTransform : wrong number of arguments"},
        {"lk.Node.prototype.setPosition.call({}, 1, 2)", "Invalid Native Object"},
        {"lk.Node.prototype.onEnter.call(5)", "js_lark_Node_onEnter : Invalid Native Object"},
        {"lk.Node.prototype.cleanup.call(new lk.Touch())", "js_lark_Node_cleanup : Invalid Native Object"},
        {"lk.Node.prototype.setColor.call(new lk.Touch(), {r: 1, g: 2, b: 3})",
         "js_lark_Node_setColor : Invalid Native Object"},
        {"lk.Scene.prototype.init.call(l)", "js_lark_Scene_init : Invalid Native Object"},
        {"s.init(1)", "js_lark_Scene_init : wrong number of arguments: 1, was expecting 0"},
        {"l.init(1)", "js_lark_LKLayer_init : wrong number of arguments: 1, was expecting 0"},
        {"s.initWithPhysics(1)",
         "js_lark_Scene_initWithPhysics : wrong number of arguments: 1, was expecting 0"},
        {"s.setPhysics3DDebugCamera(null)",
         "js_lark_Scene_setPhysics3DDebugCamera : Error processing arguments"},
        {"s.setPhysics3DDebugCamera()",
         "js_lark_Scene_setPhysics3DDebugCamera : wrong number of arguments: 0, was expecting 1"},
        {"s.setNavMeshDebugCamera({})", "Invalid Native Object"},
        {"s.setNavMeshDebugCamera(a)", "Invalid Native Object"},
        {"e.getTouches(1)", "js_lark_EventTouch_getTouches : wrong number of arguments: 1, was expecting 0"},
        {"e.setTouches()", "js_lark_EventTouch_setTouches : wrong number of arguments: 0, was expecting 1"},
        {"e.setTouches(5)", "js_lark_EventTouch_setTouches : Error processing arguments"},
        {"var huge = []; huge.length = 4294967295; e.setTouches(huge)",
         "js_lark_EventTouch_setTouches : Error processing arguments"},
    };
    // The last row gives an empty array the greatest length script allows, 4294967295. It must be
    // refused as a bad argument, not walked or used to size a list.
    expectErrors(cases);
    // The log names the function even where the thrown message does not. For setColor the two
    // names differ: LKNode in the log, Node in the message.
    EXPECT_TRUE(_log.contains("Function: js_lark_LKNode_setColor"));
    EXPECT_TRUE(_log.contains("Function: js_lark_LKNode_setPosition"));
    // None of the refused calls had a partial effect: `setPosition(1, 2, 3)` fails without
    // applying its first two numbers.
    EXPECT_EQ(nativeOf<Node>("a")->getPosition(), Vec2::ZERO);
}

// The script objects outlive their natives here. Nothing but the pool holds these three, as they
// have no parent and were not retained, so the drain ends them while d, de and ds remain usable
// variables.
TEST_F(NodeBindingsTest, DeadNativesAreInvalidNativeObjects) {
    ASSERT_TRUE(eval("var d = new lk.Node(), de = new lk.EventTouch(), ds = new lk.Scene();"));
    drainPool();
    // The arguments are good, so the error can only come from the missing native behind `this`.
    EXPECT_EQ(thrownBy("d.setPosition(1, 2)"), "Invalid Native Object");
    EXPECT_EQ(thrownBy("d.onExit()"), "js_lark_Node_onExit : Invalid Native Object");
    EXPECT_EQ(thrownBy("d.setColor({r: 1, g: 1, b: 1})"), "js_lark_Node_setColor : Invalid Native Object");
    EXPECT_EQ(thrownBy("d.convertToWorldSpace()"),
              "js_lark_LKNode_convertToWorldSpace : Invalid Native Object");
    EXPECT_EQ(thrownBy("d.setAdditionalTransform({})"),
              "js_lark_Node_setAdditionalTransform : Invalid Native Object");
    EXPECT_EQ(thrownBy("de.getTouches()"), "js_lark_EventTouch_getTouches : Invalid Native Object");
    EXPECT_EQ(thrownBy("ds.setNavMeshDebugCamera(null)"),
              "js_lark_Scene_setNavMeshDebugCamera : Invalid Native Object");
}

// A node whose last owner lets it go while its call's arguments are read
// lives to the frame's end: the call is done on it, and it dies at the drain.
TEST_F(NodeBindingsTest, NativeLetGoInsideAConversionWaitsForTheFramesEnd) {
    // The retain keeps p alive over the drains below, and the release in the last line balances
    // it. The child gets no retain, so p's child list becomes its only owner.
    ASSERT_TRUE(eval("var p = new lk.Node(), c = new lk.Node(); p.addChild(c); p.retain();"));
    // Only the parent holds the child now.
    drainPool();
    // The getter for x runs in the middle of the call: it takes c from its only owner, forces a
    // collection and returns 1. An empty result means the call still finished without an error.
    EXPECT_EQ(thrownBy("c.setPosition({get x() { c.removeFromParent(); __jsc__.garbageCollect(); return 1; },"
                       " y: 2})"),
              "");
    EXPECT_EQ(nativeOf<Node>("c")->getPosition(), Vec2(1, 2));
    ASSERT_TRUE(eval("var c2 = new lk.Node(); p.addChild(c2);"));
    // This drain does two jobs. It ends c, whose release was put off until now, and it drops the
    // pool's hold on c2, leaving p as the only owner just as it was for c.
    drainPool();
    EXPECT_EQ(nativeOf<Node>("c"), nullptr);
    // The same removal from a valueOf, one level deeper: the colour record is being read and one
    // of its channels is being converted when c2 loses its parent.
    EXPECT_EQ(
        thrownBy("c2.setColor({r: {valueOf: function () { c2.removeFromParent(); return 1; }}, g: 0, b: 0})"),
        "");
    // The removals did happen during the conversions; only the death of the natives waits for the
    // drain.
    EXPECT_EQ(nativeOf<Node>("p")->getChildrenCount(), 0u);
    drainPool();
    EXPECT_EQ(thrownBy("c2.setColor({r: 1, g: 0, b: 0})"), "js_lark_Node_setColor : Invalid Native Object");
    ASSERT_TRUE(eval("p.release();"));
}

// Collections are forced while arguments are half read, first between the numbers of a position
// and a size, then inside an array. A script value held unrooted across such a point could be
// freed or moved.
TEST_F(NodeBindingsTest, CollectionsDuringConversionsMoveNothingTheBindingHolds) {
    // gcThen(v) makes an object that collects when converted and then yields v. Index 1 of `ts` is
    // turned into a getter, so the touch first stored there is replaced by t2. The `var t2` is
    // hoisted and assigned before setTouches runs, so the getter finds it.
    ASSERT_TRUE(
        eval("var n = new lk.Node(), e = new lk.EventTouch();"
             "function gcThen(v) { return {valueOf: function () { __jsc__.garbageCollect(); return v; }}; }"
             "n.setPosition(gcThen(3), gcThen(4));"
             "n.setContentSize({width: gcThen(5), height: gcThen(6)});"
             "var ts = [new lk.Touch(), new lk.Touch()];"
             "Object.defineProperty(ts, 1, {get: function () { __jsc__.garbageCollect();"
             "  return t2; }}); var t2 = new lk.Touch(); e.setTouches(ts);"));
    // A compacting collection moves script objects, so the lookups below also show that the script
    // variables still lead to their natives afterwards.
    compactingGC();
    EXPECT_EQ(nativeOf<Node>("n")->getPosition(), Vec2(3, 4));
    EXPECT_TRUE(nativeOf<Node>("n")->getContentSize().equals(Size(5, 6)));
    ASSERT_EQ(nativeOf<EventTouch>("e")->getTouches().size(), 2u);
    EXPECT_EQ(nativeOf<EventTouch>("e")->getTouches()[1], nativeOf<Touch>("t2"));
}

// A module registration with no engine classes: every row is skipped.
class NodeBindingsWithoutClassesTest : public ScriptHostTest {};

// Installs the bindings without registering the stub classes, which is why the fixture derives
// from ScriptHostTest and not from the one that registers them. Skipped rows must not fail the
// start, so the host has to be live.
TEST_F(NodeBindingsWithoutClassesTest, RowsOfUnregisteredClassesAreSkipped) {
    ScriptingCore* host = startHost({installNodeAndActionBindings});
    ASSERT_TRUE(host->isLive());
    // Two `typeof` results joined into one string: neither an action class nor a node class came
    // into being.
    EXPECT_EQ(evalToString("typeof lk.Sequence + typeof lk.Node"), "undefinedundefined");
    // `lk` itself exists, made by the installer, but it must hold no enumerable leftovers of the
    // skipped rows.
    EXPECT_EQ(evalToString("Object.keys(lk).length"), "0");
}

}  // namespace
}  // namespace test
}  // namespace lark
