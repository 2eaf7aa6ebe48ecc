/*
 * Builds the script classes that node and action tests run against, then puts the hand-written
 * bindings on top of them. A table ties each script class name to its native type name, its
 * parent, a constructor callback and optional method lists, and registerNodeActionClassStubs hands
 * that table to the shared registration. installNodeAndActionBindings afterwards extends the same
 * `lk` object. The order matters: the bindings skip classes that are not registered yet, so the
 * stubs have to go first.
 */
#include "tests/scripting/NodeActionClassStubs.h"

#include <js/Conversions.h>
#include <js/PropertySpec.h>

#include <string>

#include "lark/actions/ActionEase.h"
#include "lark/actions/BezierActions.h"
#include "lark/actions/CallFuncN.h"
#include "lark/actions/CardinalSplineActions.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/Repeat.h"
#include "lark/actions/RepeatForever.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/Spawn.h"
#include "lark/actions/Speed.h"
#include "lark/base/EventTouch.h"
#include "lark/base/Touch.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Layer.h"
#include "lark/scene/Scene.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBActionBindings.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBNodeBindings.h"
#include "lark/scripting/js-bindings/manual/JSBNodeOwners.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "tests/scripting/StubClassRegistration.h"

namespace lark {
namespace test {
namespace {

// One constructor callback for every constructible row of the table. The type name is taken from
// the new object itself, so a row only has to name T. The object is default-constructed and no
// init is run on it; scripts call init themselves where they need it.
template <class T>
bool construct(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // With nothrow a failed allocation yields null instead of a C++ exception passing through the
    // script engine's frames.
    T* native = new (std::nothrow) T();
    // Held in a local so that the characters behind c_str() stay valid for the whole call below.
    const std::string typeName = jsb_dynamic_type_name(native);
    return jsb_construct_new_ref(cx, args, native, typeName.c_str(), "stub constructor");
}

// Serves script subclasses that call `this.ctor()` from their own constructor function. The script
// object exists already, so the new native is tied to that object, whereas construct answers a
// `new` on the class itself.
bool js_stub_Node_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return jsb_ctor_new_ref(cx, args, new (std::nothrow) Node(), "lark::Node", "js_stub_Node_ctor");
}

// Resolves the native behind `this` first and the child second. The count is tested before args[0]
// is read, so a call with no argument, or with two, leaves child null and ends in the argument
// error without touching the tree.
bool js_stub_Node_addChild(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(Node, node, cx, args, nullptr, "js_stub_Node_addChild");
    Node* child = argc == 1 ? jsb_ref_argument<Node>(args[0]) : nullptr;
    JSB_CHECK_ARGUMENTS(child != nullptr, cx, "js_stub_Node_addChild");
    node->addChild(child);
    args.rval().setUndefined();
    return true;
}

// Takes exactly one argument that stands for an Action, with the same count-before-read order as
// addChild.
bool js_stub_Node_runAction(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(Node, node, cx, args, nullptr, "js_stub_Node_runAction");
    Action* action = argc == 1 ? jsb_ref_argument<Action>(args[0]) : nullptr;
    JSB_CHECK_ARGUMENTS(action != nullptr, cx, "js_stub_Node_runAction");
    node->runAction(action);
    // Hands back the very value passed in, so script gets the same action object and can chain on
    // it.
    args.rval().set(args[0]);
    return true;
}

// Extra arguments are ignored. The node is not used after the removal, since its parent may have
// been its last owner.
bool js_stub_Node_removeFromParent(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(Node, node, cx, args, nullptr, "js_stub_Node_removeFromParent");
    node->removeFromParent();
    args.rval().setUndefined();
    return true;
}

// Takes duration, x and y, all converted before the action is made. `create(2, 10, 0)` fills n
// with {2, 10, 0} and yields a move by (10, 0) over 2 seconds.
bool js_stub_MoveBy_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    double n[3] = {0, 0, 0};
    for (unsigned i = 0; i < 3; ++i) {
        // The count is part of the loop's condition so that it is tested before the first args[i]:
        // with two arguments the first pass fails and no conversion, which could run script, takes
        // place.
        JSB_CHECK_ARGUMENTS(argc == 3 && JS::ToNumber(cx, args[i], &n[i]), cx, "js_stub_MoveBy_create");
    }
    MoveBy* action =
        MoveBy::create(static_cast<float>(n[0]), Vec2(static_cast<float>(n[1]), static_cast<float>(n[2])));
    jsb_set_ref_result(cx, action, "lark::MoveBy", args.rval());
    return true;
}

// The number in an entry is the function's script-visible `length`, not a limit; argument counts
// are checked inside the functions. JS_FS_END has to stay last, as it ends the list.
const JSFunctionSpec kNodeMethods[] = {
    JS_FN("ctor", js_stub_Node_ctor, 0, kJsbEnumerable),
    JS_FN("addChild", js_stub_Node_addChild, 1, kJsbEnumerable),
    JS_FN("runAction", js_stub_Node_runAction, 1, kJsbEnumerable),
    JS_FN("removeFromParent", js_stub_Node_removeFromParent, 0, kJsbEnumerable), JS_FS_END};
// Goes in the table's last column, the statics, so `create` sits on `lk.MoveBy` itself and not on
// its prototype.
const JSFunctionSpec kMoveByStatics[] = {JS_FN("create", js_stub_MoveBy_create, 3, kJsbEnumerable),
                                         JS_FS_END};

// Base classes first, as the generated module registers them.
const StubClass kStubClasses[] = {
    {"Node", "lark::Node", nullptr, construct<Node>, kNodeMethods, nullptr},
    {"Layer", "lark::Layer", "lark::Node", construct<Layer>, nullptr, nullptr},
    {"Scene", "lark::Scene", "lark::Node", construct<Scene>, nullptr, nullptr},
    {"Camera", "lark::Camera", "lark::Node", construct<Camera>, nullptr, nullptr},
    {"Touch", "lark::Touch", nullptr, construct<Touch>, nullptr, nullptr},
    {"Event", "lark::Event", nullptr, nullptr, nullptr, nullptr},
    {"EventTouch", "lark::EventTouch", "lark::Event", construct<EventTouch>, nullptr, nullptr},
    {"Action", "lark::Action", nullptr, nullptr, nullptr, nullptr},
    {"FiniteTimeAction", "lark::FiniteTimeAction", "lark::Action", nullptr, nullptr, nullptr},
    {"ActionInterval", "lark::ActionInterval", "lark::FiniteTimeAction", nullptr, nullptr, nullptr},
    {"ActionInstant", "lark::ActionInstant", "lark::FiniteTimeAction", nullptr, nullptr, nullptr},
    {"MoveBy", "lark::MoveBy", "lark::ActionInterval", construct<MoveBy>, nullptr, kMoveByStatics},
    {"Sequence", "lark::Sequence", "lark::ActionInterval", construct<Sequence>, nullptr, nullptr},
    {"Spawn", "lark::Spawn", "lark::ActionInterval", construct<Spawn>, nullptr, nullptr},
    {"Repeat", "lark::Repeat", "lark::ActionInterval", construct<Repeat>, nullptr, nullptr},
    {"RepeatForever", "lark::RepeatForever", "lark::ActionInterval", construct<RepeatForever>, nullptr,
     nullptr},
    {"Speed", "lark::Speed", "lark::Action", construct<Speed>, nullptr, nullptr},
    {"ActionEase", "lark::ActionEase", "lark::ActionInterval", construct<ActionEase>, nullptr, nullptr},
    {"BezierBy", "lark::BezierBy", "lark::ActionInterval", construct<BezierBy>, nullptr, nullptr},
    {"BezierTo", "lark::BezierTo", "lark::BezierBy", construct<BezierTo>, nullptr, nullptr},
    {"CardinalSplineTo", "lark::CardinalSplineTo", "lark::ActionInterval", construct<CardinalSplineTo>,
     nullptr, nullptr},
    {"CardinalSplineBy", "lark::CardinalSplineBy", "lark::CardinalSplineTo", construct<CardinalSplineBy>,
     nullptr, nullptr},
    {"CatmullRomTo", "lark::CatmullRomTo", "lark::CardinalSplineTo", construct<CatmullRomTo>, nullptr,
     nullptr},
    {"CatmullRomBy", "lark::CatmullRomBy", "lark::CardinalSplineBy", construct<CatmullRomBy>, nullptr,
     nullptr},
    // Scripts know the call-function action of the native CallFuncN as
    // CallFunc.
    {"CallFunc", "lark::CallFuncN", "lark::ActionInstant", construct<CallFuncN>, nullptr, nullptr},
};

}  // namespace

// Parents are named by native type name, and each parent's row stands above the rows that use it;
// a new class has to go below its parent. Rows with a null constructor, such as Action and Event,
// are there as parents for others.
void registerNodeActionClassStubs(JSContext* cx, JS::HandleObject global) {
    registerStubClasses(cx, global, kStubClasses);
}

// Finds `lk` or makes it, so this also works on a global where no class was registered. The
// namespace is rooted because the installers allocate script objects, and a collection could
// otherwise free or move it between the two calls.
void installNodeAndActionBindings(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    jsb_install_node_bindings(cx, lk);
    jsb_install_action_bindings(cx, lk);
}

}  // namespace test
}  // namespace lark
