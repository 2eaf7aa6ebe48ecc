// The generated engine module: scripts build node trees with the generated
// classes and the native side sees them, natives made in C++ reach scripts
// as objects of their dynamic class, and every convention of a binding
// (texts, counts, overloads, `new`, `ctor`, `extend`, markers, the first
// type class) holds for generated code. The scene's 3D physics world and
// navigation mesh reach scripts as objects of their bound classes.
#include <gtest/gtest.h>
#include <js/Object.h>

#include <string>

#include "lark/physics/3d/Physics3DWorld.h"
#include "lark/physics/PhysicsSceneProvider.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "lark/scene/DrawNode.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"
#include "lark/scene/Sprite.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBClassKinds.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/GeneratedModuleFixture.h"

namespace lark {
namespace test {
namespace {

using GeneratedBindingsTest = GeneratedModuleTest;

// Drives the generated engine classes from script and checks the result on both sides. Here eval
// and evalToString run script, nativeOf fetches the native behind a script variable, and thrownBy
// gives the text a statement throws. Variables made by one eval are used by later ones in the same
// test, so the order of statements matters. Objects that must survive drainPool are retained, or
// held by a retained parent, and released at the end; an unretained one serves as a dead native.
// Tables of bad calls pin the exact error texts.
TEST_F(GeneratedBindingsTest, ScenePhysicsWorldAndNavigationMeshFromScript) {
    PhysicsSceneProvider::install();
    ASSERT_TRUE(eval(
        "var s = new lk.Scene(); s.init(); var before = s.getPhysics3DWorld(); var mesh = s.getNavMesh();"
        "var started = s.initWithPhysics(); var world = s.getPhysics3DWorld();"));
    auto* scene = nativeOf<Scene>("s");
    ASSERT_NE(scene, nullptr);
    // Both values were read after init() but before initWithPhysics(). The strict comparison
    // requires a missing world or mesh to reach script as null and not as undefined.
    EXPECT_EQ(evalToString("before === null && mesh === null"), "true");
    EXPECT_EQ(evalToString("started"), "true");
    ASSERT_NE(scene->getPhysics3DWorld(), nullptr);
    EXPECT_EQ(nativeOf<Physics3DWorld>("world"), scene->getPhysics3DWorld());
    // A fresh script object for each call would still pass instanceof but would fail ===, so this
    // also requires one script object per native.
    EXPECT_EQ(evalToString("(world instanceof lk.Physics3DWorld) + ' ' + (world === s.getPhysics3DWorld())"),
              "true true");
    // A method that is not bound reads as undefined on the object, which lets a script test for it
    // before calling.
    EXPECT_EQ(evalToString("typeof world.getPhysicsObjects + ' ' + typeof world.step"), "undefined function");
    // Null is a valid argument that means no mesh, unlike the 5 and the foreign node in the table
    // below.
    ASSERT_TRUE(eval("s.setNavMesh(null);"));
    EXPECT_EQ(evalToString("s.getNavMesh()"), "null");
    // setNavMesh refuses a wrong value in two ways: 5 is no object and fails argument conversion
    // under the binding's name, while a node is an object with the wrong native and gets the bare
    // text.
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"s.getPhysics3DWorld(1)",
         "js_lark_Scene_getPhysics3DWorld : wrong number of arguments: 1, was expecting 0"},
        {"s.getNavMesh(1)", "js_lark_Scene_getNavMesh : wrong number of arguments: 1, was expecting 0"},
        {"lk.Scene.prototype.getNavMesh.call({})", "js_lark_Scene_getNavMesh : Invalid Native Object"},
        {"lk.Scene.prototype.getPhysics3DWorld.call(new lk.Node())",
         "js_lark_Scene_getPhysics3DWorld : Invalid Native Object"},
        {"s.setNavMesh()", "js_lark_Scene_setNavMesh : wrong number of arguments: 0, was expecting 1"},
        {"s.setNavMesh(5)", "js_lark_Scene_setNavMesh : Error processing arguments"},
        {"s.setNavMesh(new lk.Node())", "Invalid Native Object"},
        {"lk.Scene.prototype.setNavMesh.call({}, null)", "js_lark_Scene_setNavMesh : Invalid Native Object"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thrownBy(c.statement), c.message) << c.statement;
    }
}

// The grid of a NodeGrid and the stencil of a ClippingNode go through the
// engine's own bindings: null clears a grid but is no stencil.
TEST_F(GeneratedBindingsTest, GridAndStencilTakeTheEnginesForms) {
    ASSERT_TRUE(
        eval("var g = new lk.NodeGrid(); g.setGrid(null);"
             "var c = new lk.ClippingNode(); var stencil = new lk.Node(); var made = c.init(stencil);"));
    // The operands run from left to right, so the stencil is compared before the second init(),
    // which takes no argument, is called on the same node.
    EXPECT_EQ(evalToString("made && c.getStencil() === stencil && c.init() === true"), "true");
    // An empty object gets the same bare text from both bindings. Null appears only in the init
    // row, because setGrid accepts it, as the script above shows.
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"g.setGrid()", "js_lark_NodeGrid_setGrid : wrong number of arguments: 0, was expecting 1"},
        {"g.setGrid(5)", "js_lark_NodeGrid_setGrid : Error processing arguments"},
        {"g.setGrid({})", "Invalid Native Object"},
        {"lk.NodeGrid.prototype.setGrid.call({}, null)", "js_lark_NodeGrid_setGrid : Invalid Native Object"},
        {"c.init(null)", "js_lark_ClippingNode_init : Error processing arguments"},
        {"c.init(stencil, 1)", "js_lark_ClippingNode_init : wrong number of arguments: 2, was expecting 1"},
        {"c.init({})", "Invalid Native Object"},
        {"lk.ClippingNode.prototype.init.call({})", "js_lark_ClippingNode_init : Invalid Native Object"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thrownBy(c.statement), c.message) << c.statement;
    }
}

TEST_F(GeneratedBindingsTest, ScriptBuiltTreeIsTheNativeTree) {
    // Only root is retained. The child is held by its parent and so outlives the frame's pool as
    // well. The second argument of addChild is the local z order read back below.
    ASSERT_TRUE(
        eval("var root = new lk.Node(); var child = new lk.Node();"
             "child.setTag(7); child.setRotation(45); child.setContentSize({width: 30, height: 20});"
             "root.addChild(child, 3); root.retain();"
             "child.runAction(lk.RotateBy.create(2, 90));"));
    Node* root = nativeOf<Node>("root");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    // Found through the native parent and then compared with the native behind the script
    // variable, so the tag, the parent link and the script object must all lead to one node.
    Node* child = root->getChildByTag(7);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child, nativeOf<Node>("child"));
    EXPECT_FLOAT_EQ(child->getRotation(), 45.0f);
    EXPECT_EQ(child->getLocalZOrder(), 3);
    EXPECT_FLOAT_EQ(child->getContentSize().width, 30.0f);
    // The action counts as soon as runAction returns, although this tree was never entered.
    EXPECT_EQ(child->getNumberOfRunningActions(), 1);
    // The frame ends: the tree lives on through the script's retain.
    drainPool();
    EXPECT_EQ(evalToString("root.getChildByTag(7) === child && child.getParent() === root"), "true");
    EXPECT_EQ(evalToString("child.getRotation() + ',' + child.getLocalZOrder()"), "45,3");
    // Pairs with the retain() in the script above; without it the tree would stay alive after the
    // test.
    ASSERT_TRUE(eval("root.release();"));
}

TEST_F(GeneratedBindingsTest, NativeChangesAndNativeObjectsReachScript) {
    ASSERT_TRUE(eval("var root = new lk.Node(); root.retain();"));
    Node* root = nativeOf<Node>("root");
    ASSERT_NE(root, nullptr);
    // Made in C++ with no script object of its own, so whatever script sees for it below has to be
    // made when the node is first handed over.
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    sprite->setTag(11);
    root->addChild(sprite);
    root->setPosition(Vec2(5, 6));
    EXPECT_EQ(evalToString("root.getPosition().x + ',' + root.getPosition().y"), "5,6");
    // The child comes back as an object of its own class, once.
    EXPECT_EQ(evalToString("root.getChildren().length"), "1");
    // Script gets the child through a method of lk.Node, yet it must see an lk.Sprite: the class
    // is chosen from the native's dynamic type and not from the declared return type.
    EXPECT_EQ(evalToString("root.getChildByTag(11) instanceof lk.Sprite"), "true");
    EXPECT_EQ(evalToString("root.getChildByTag(11) === root.getChildren()[0]"), "true");
    EXPECT_EQ(evalToString("root.getChildByTag(11)._className"), "Sprite");
    // Static creators and singletons.
    EXPECT_EQ(evalToString("lk.Sprite.create() instanceof lk.Node"), "true");
    EXPECT_EQ(evalToString("lk.Director.getInstance() === lk.Director.getInstance()"), "true");
    EXPECT_EQ(evalToString("lk.FileUtils.getInstance().isFileExist('script/jsb_prepare.js')"), "true");
    ASSERT_TRUE(eval("root.release();"));
}

TEST_F(GeneratedBindingsTest, ScriptFunctionsBecomeNativeCallbacks) {
    ASSERT_TRUE(eval(
        "var root = new lk.Node(); var seen = [];"
        "for (var i = 0; i < 3; ++i) { var c = new lk.Node(); c.setName('n' + i); root.addChild(c); }"
        "root.enumerateChildren('n[0-9]', function (child) { seen.push(child.getName()); return false; });"));
    // Returning false lets the walk go on, so all three names arrive, in the order the children
    // were added.
    EXPECT_EQ(evalToString("seen.join()"), "n0,n1,n2");
    _log.clear();
    // The exception is thrown while native code is calling the script function. It does not come
    // back out of enumerateChildren: the statement succeeds, and the error is found in the log.
    ASSERT_TRUE(eval(
        "var calls = 0;"
        "root.enumerateChildren('n[0-9]', function () { ++calls; throw new Error('callback throws'); });"));
    EXPECT_TRUE(_log.contains("callback throws"));
    // A number is no function, so the call is refused during argument conversion, before any child
    // is visited.
    EXPECT_EQ(thrownBy("root.enumerateChildren('n', 7)"),
              "js_lark_Node_enumerateChildren : Error processing arguments");
}

TEST_F(GeneratedBindingsTest, HostileCallsGetTheConventionTexts) {
    ASSERT_TRUE(eval("var node = new lk.Node(); var dead = new lk.Node();"));
    // `dead` goes with the frame's pool; `node` is kept.
    ASSERT_TRUE(eval("node.retain();"));
    drainPool();
    // The logged flag tells whether the call must also write an error line to the log. In this
    // table a bad this and a failed conversion do, while count errors, unmatched overloads and
    // exceptions thrown by script do not.
    struct Case {
        const char* statement;
        const char* message;
        bool logged;
    };
    // addChild(5) passes one argument, yet it gets the same count text as addChild(). Once no
    // overload accepts the arguments, the error is this shared text, which carries no numbers
    // because there is no single expected count.
    const Case cases[] = {
        {"dead.getTag()", "js_lark_Node_getTag : Invalid Native Object", true},
        {"node.setTag(1, 2, 3)", "js_lark_Node_setTag : wrong number of arguments: 3, was expecting 1",
         false},
        // (setContentSize has a hand-written binding; this one is generated.)
        {"node.setNormalizedPosition('big')",
         "js_lark_Node_setNormalizedPosition : Error processing arguments", true},
        // Several native overloads, none taking no arguments.
        {"node.addChild()", "js_lark_Node_addChild : wrong number of arguments", false},
        {"node.addChild(5)", "js_lark_Node_addChild : wrong number of arguments", false},
        // Another class's object is never taken for this class's native.
        {"lk.Sprite.prototype.getTextureRect.call(node)",
         "js_lark_Sprite_getTextureRect : Invalid Native Object", true},
        {"lk.Node.prototype.getTag.call(lk.FileUtils.getInstance())",
         "js_lark_Node_getTag : Invalid Native Object", true},
        // A native that is no Ref at all (and has no virtual table) is never
        // read as one.
        {"lk.Node.prototype.getTag.call(lk.AsyncTaskPool.getInstance())",
         "js_lark_Node_getTag : Invalid Native Object", true},
        {"lk.FileUtils.prototype.isFileExist.call(node, 'a')",
         "js_lark_FileUtils_isFileExist : Invalid Native Object", true},
        {"lk.Node.prototype.getTag.call(5)", "js_lark_Node_getTag : Invalid Native Object", true},
        // The host's own record classes hold no Ref either, as `this` or as
        // an argument.
        {"lk.Node.prototype.getTag.call(new jsb.PolygonInfo())",
         "js_lark_Node_getTag : Invalid Native Object", true},
        {"node.addChild(new jsb.PolygonInfo())", "js_lark_Node_addChild : wrong number of arguments", false},
        // What script an overload's conversion runs throws stands in place
        // of the overloads' own error, whichever overload it was read for.
        {"node.addChild(new lk.Node(),\n {valueOf: function () { throw new Error('from valueOf'); }})",
         "from valueOf", false},
        {"node.addChild(new lk.Node(), 1,\n {toString: function () { throw new Error('from toString'); }})",
         "from toString", false},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so a line found below belongs to this statement and a missing one
        // is not hidden by an earlier row.
        _log.clear();
        EXPECT_EQ(thrownBy(c.statement), c.message) << c.statement;
        EXPECT_EQ(_log.contains("jsb: ERROR: File"), c.logged) << c.statement;
        if (c.logged) {
            // The line names the generated file and the binding.
            EXPECT_TRUE(_log.contains("jsb_lark_auto_")) << c.statement;
        }
    }
    // The refused setTag(1, 2, 3) must not have stored its first argument. A fresh native node
    // supplies the default tag, so the test does not depend on its number.
    EXPECT_EQ(evalToString("node.getTag()"), std::to_string(Node().getTag()));
    ASSERT_TRUE(eval("node.release();"));
}

TEST_F(GeneratedBindingsTest, NewRunsTheScriptCtorWithTheSameArguments) {
    ASSERT_TRUE(eval("var plain = new lk.Sprite();"));
    // In script, && yields its right-hand value when the left one holds, so the result is the tag
    // only if instanceof was true and "false" otherwise.
    EXPECT_EQ(evalToString("plain instanceof lk.Sprite && plain.getTag()"), std::to_string(Node().getTag()));
    // The _ctor sits on the prototype that all nodes share, so it is deleted right after the one
    // object is made. Left in place, it would also run for nodes created later and set their tags.
    ASSERT_TRUE(
        eval("lk.Node.prototype._ctor = function (tag, extra) { this.setTag(tag); this.extra = extra; };"
             "var made = new lk.Node(41, 'x'); delete lk.Node.prototype._ctor;"));
    EXPECT_EQ(evalToString("made.getTag() + ':' + made.extra"), "41:x");
    // A class without a constructor refuses `new` with a TypeError the
    // script catches.
    EXPECT_EQ(
        evalToString("(function () { try { new lk.Director(); return 'made'; } catch (e) { return e; } })()"),
        "TypeError: js_lark_Director_constructor : lk.Director cannot be made with new");
    // The script caught the error, yet the log must still name the binding that refused.
    EXPECT_TRUE(_log.contains("Function: js_lark_Director_constructor"));
}

TEST_F(GeneratedBindingsTest, PrototypesCarryTheMarkersAndTheClassChain) {
    // The markers are read from the prototypes themselves, so instances inherit them without a
    // copy of their own.
    EXPECT_EQ(evalToString("lk.Sprite.prototype._className"), "Sprite");
    EXPECT_EQ(evalToString("lk.Sprite.prototype.__nativeObj"), "true");
    EXPECT_EQ(evalToString("lk.Sprite.prototype.__is_ref"), "true");
    // The marker is present with the value false, not missing, so script can tell a class that is
    // no Ref from an object that has no marker at all.
    EXPECT_EQ(evalToString("lk.FileUtils.prototype.__is_ref"), "false");
    // Each comparison checks one step to the direct base. MoveBy must lead to ActionInterval, not
    // straight to a class further up.
    EXPECT_EQ(evalToString("Object.getPrototypeOf(lk.Sprite.prototype) === lk.Node.prototype"), "true");
    EXPECT_EQ(evalToString("Object.getPrototypeOf(lk.MoveBy.prototype) === lk.ActionInterval.prototype"),
              "true");
    // The identity check requires extend to be the one function of lk.Class on both classes, not a
    // copy for each. The two classes checked next have no extend at all.
    EXPECT_EQ(evalToString("lk.Node.extend === lk.Class.extend && lk.MoveBy.extend === lk.Class.extend"),
              "true");
    EXPECT_EQ(evalToString("typeof lk.Director.extend + ',' + typeof lk.FileUtils.extend"),
              "undefined,undefined");
    // What the table leaves out is not there at all.
    EXPECT_EQ(
        evalToString("typeof lk.FileUtils.destroyInstance + ',' + typeof lk.Director.prototype.mainLoop"),
        "undefined,undefined");
    // An override binds nothing new: the base's binding dispatches.
    EXPECT_EQ(evalToString("lk.Sprite.prototype.hasOwnProperty('setTag')"), "false");
}

// The scene transitions reach scripts on the scene's class chain, so a
// script hands them to the director like any scene.
TEST_F(GeneratedBindingsTest, TheTransitionFamilyIsBoundOnTheSceneChain) {
    // The scene given to the creator must come back from getInScene() as the same script object,
    // which the string below shows as true.
    ASSERT_TRUE(eval("var next = new lk.Scene(); var fade = lk.TransitionFade.create(0.5, next);"));
    EXPECT_EQ(evalToString("fade._className + ',' + (fade.getInScene() === next) + ',' + fade.getDuration()"),
              "TransitionFade,true,0.5");
    // The slide-in pair has a step of its own: the R variant sits on the L variant, so a method
    // bound for L is also found on R.
    EXPECT_EQ(
        evalToString(
            "Object.getPrototypeOf(lk.TransitionFade.prototype) === lk.TransitionScene.prototype &&"
            " Object.getPrototypeOf(lk.TransitionScene.prototype) === lk.Scene.prototype &&"
            " Object.getPrototypeOf(lk.TransitionSlideInR.prototype) === lk.TransitionSlideInL.prototype"),
        "true");
}

TEST_F(GeneratedBindingsTest, RegisteringTheModuleAgainKeepsTheFirstTypeClasses) {
    JSTypeClass* first = _host->findTypeClass("lark::Node");
    ASSERT_NE(first, nullptr);
    // Kept only for its identity: the pointer is compared later and never dereferenced, so it
    // needs no root for that.
    JSObject* firstProto = first->proto;
    {
        // Defining classes needs a rooted global and an entered realm. The block ends both before
        // the script helpers are used again.
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        register_all_lark(cx(), globalObject);
    }
    EXPECT_EQ(_host->findTypeClass("lark::Node"), first);
    EXPECT_EQ(first->proto.get(), firstProto);
    // After the second registration lk.Node.prototype is a different object from the prototype
    // that new nodes get, so false is the expected answer. New nodes must still work, which the
    // next line checks by reading a tag.
    EXPECT_EQ(evalToString("lk.Node.prototype === Object.getPrototypeOf(new lk.Node())"), "false");
    EXPECT_EQ(evalToString("new lk.Node().getTag()"), std::to_string(Node().getTag()));
}

TEST_F(GeneratedBindingsTest, ALifeCycleOverrideRunsOnceAndReachesTheEnginesOwnStep) {
    // The override calls the engine's step through lk.Node.prototype.onEnter. If that call went
    // back through the native's virtual method it would land in the override again, so the count
    // must be exactly 1 after one entry. The plain node is the control without an override.
    ASSERT_TRUE(
        eval("var entered = 0;"
             "var Sub = lk.Node.extend({ ctor: function () { lk.Node.prototype.ctor.call(this); },"
             "  onEnter: function () { ++entered; lk.Node.prototype.onEnter.call(this); } });"
             "var sub = new Sub(); sub.retain(); var plain = new lk.Node(); plain.retain();"));
    Node* sub = nativeOf<Node>("sub");
    Node* plain = nativeOf<Node>("plain");
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(plain, nullptr);
    // Called from C++ on the native pointer, so the override is reached from the native side and
    // not by a script call.
    sub->onEnter();
    plain->onEnter();
    EXPECT_EQ(evalToString("entered"), "1");
    // Shows that the engine's own step ran inside the override: counting alone would not make the
    // node running.
    EXPECT_TRUE(sub->isRunning());
    EXPECT_TRUE(plain->isRunning());
    // Takes both nodes out of the running state before their last release, so neither is dropped
    // while still entered.
    sub->onExit();
    plain->onExit();
    ASSERT_TRUE(eval("sub.release(); plain.release();"));
}

TEST_F(GeneratedBindingsTest, ExtendMakesASubclassWhoseCtorBindsANative) {
    // The ctor calls the base ctor before setTag, because that call binds the native setTag works
    // on. The badge is not retained itself: the holder keeps it as a child, and the holder is
    // retained.
    ASSERT_TRUE(eval(
        "var Badge = lk.Sprite.extend({"
        "  ctor: function (tag) { lk.Sprite.prototype.ctor.call(this); this.setTag(tag); },"
        "  label: function () { return 'badge ' + this.getTag(); }"
        "});"
        "var badge = new Badge(12); var holder = new lk.Node(); holder.addChild(badge); holder.retain();"));
    EXPECT_EQ(evalToString("badge.label() + ',' + (badge instanceof lk.Sprite)"), "badge 12,true");
    Node* holder = nativeOf<Node>("holder");
    ASSERT_NE(holder, nullptr);
    Node* native = holder->getChildByTag(12);
    ASSERT_NE(native, nullptr);
    // Found as a plain Node, the native must really be a Sprite, so the base ctor made the class
    // named in extend and not just any node.
    EXPECT_NE(dynamic_cast<Sprite*>(native), nullptr);
    // The native finds the script's own object again.
    EXPECT_EQ(evalToString("holder.getChildByTag(12) === badge"), "true");
    // A compacting collection can move script objects, so the native's link to its own object must
    // follow. Since label() exists only on the script subclass, a newly made lk.Sprite object
    // would fail the next call.
    compactingGC();
    EXPECT_EQ(evalToString("holder.getChildren()[0].label()"), "badge 12");
    ASSERT_TRUE(eval("holder.release();"));
}

// The node setters read the node straight from objects of node classes
// (derived ones included, through the bound base class); objects of other
// classes, plain natives and dead natives are refused, never read as nodes.
TEST_F(GeneratedBindingsTest, NodeSettersTakeDerivedNodesAndRefuseOtherNatives) {
    // Position, size and anchor are given as two numbers each, the color as an object. The
    // variable dead is made here without a retain, so that the later drainPool takes its native
    // away.
    ASSERT_TRUE(
        eval("var draw = new lk.DrawNode(); draw.retain(); var action = lk.RotateBy.create(1, 90);"
             "var dead = new lk.DrawNode();"
             "draw.setPosition(3, 4); draw.setContentSize(5, 6); draw.setAnchorPoint(0.25, 0.75);"
             "draw.setColor({r: 1, g: 2, b: 3}); draw.setRotation(30);"));
    auto* draw = nativeOf<DrawNode>("draw");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->getPosition(), Vec2(3, 4));
    EXPECT_TRUE(draw->getContentSize().equals(Size(5, 6)));
    // 0.25 and 0.75 have exact float forms, so plain equality holds after the trip through
    // script's doubles.
    EXPECT_EQ(draw->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(draw->getColor(), Color3B(1, 2, 3));
    EXPECT_FLOAT_EQ(draw->getRotation(), 30.0f);
    {
        JSContext* context = cx();
        JS::RootedObject globalObject(context, global());
        JSAutoRealm realm(context, globalObject);
        // Evaluates an expression and looks up the kind by the JSClass of the resulting object, so
        // the answer comes from the class alone and the native is not read. A value that is no
        // object gives kUnknown, which none of the checks below expects. The lambda relies on the
        // realm entered above it.
        auto kindOf = [&](const char* expression) {
            JS::RootedValue value(context);
            EXPECT_TRUE(_host->evaluateScript(expression, &value, context, globalObject)) << expression;
            return value.isObject() ? jsbg_class_kinds().find(JS::GetClass(&value.toObject()))
                                    : JSBClassKind::kUnknown;
        };
        EXPECT_EQ(kindOf("draw"), JSBClassKind::kNode);
        EXPECT_EQ(kindOf("new lk.Scene()"), JSBClassKind::kNode);
        // A Ref that is no node and a native that is no Ref get kinds of their own, so neither can
        // pass for kNode.
        EXPECT_EQ(kindOf("action"), JSBClassKind::kRef);
        EXPECT_EQ(kindOf("lk.AsyncTaskPool.getInstance()"), JSBClassKind::kPlain);
    }
    // The variable dead loses its native here, while draw stays alive through its retain. The
    // kinds above are checked first because action is not retained either.
    drainPool();
    // The rows cover the ways an object can fail to be a live node: a Ref of another class,
    // natives that are no Ref, a prototype instead of an instance, and a node whose native is
    // gone.
    const char* const refused[] = {
        "lk.Node.prototype.setPosition.call(action, 1, 2)",
        "lk.Node.prototype.setPosition.call(lk.AsyncTaskPool.getInstance(), 1, 2)",
        "lk.Node.prototype.setContentSize.call(lk.FileUtils.getInstance(), 1, 2)",
        "lk.Node.prototype.setPosition.call(lk.DrawNode.prototype, 1, 2)",
        "dead.setPosition(1, 2)",
        "dead.setAnchorPoint({x: 1, y: 2})",
    };
    for (const char* statement : refused) {
        EXPECT_EQ(thrownBy(statement), "Invalid Native Object") << statement;
    }
    // Kept out of the table because setColor puts the binding's name in front of the text, while
    // the setters above give the bare one.
    EXPECT_EQ(thrownBy("dead.setColor({r: 1, g: 2, b: 3})"), "js_lark_Node_setColor : Invalid Native Object");
    // None of the refused calls may have written to the live node, so it still has the position
    // set at the start and not 1, 2.
    EXPECT_EQ(draw->getPosition(), Vec2(3, 4));
    ASSERT_TRUE(eval("draw.release();"));
}

}  // namespace
}  // namespace test
}  // namespace lark
