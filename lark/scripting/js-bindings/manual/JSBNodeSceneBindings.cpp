/*
 * Puts hand-written natives on the prototypes of the touch event, layer, scene, grid and clipping
 * classes. Each native finds its C++ object from `this`, checks the argument count, converts what
 * it was given and only then calls the engine, so a rejected call leaves the engine object as it
 * was. setMember and getSceneMember hold the shared bodies of the one-object setters and the
 * scene's getters, and the tables near the end tie script names to natives. The touch-list setter
 * looks its owner up twice, because reading array elements can run script.
 */
#include "lark/scripting/js-bindings/manual/JSBNodeSceneBindings.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include <vector>

#include "lark/base/EventTouch.h"
#include "lark/base/Log.h"
#include "lark/base/Touch.h"
#include "lark/base/Vector.h"
#include "lark/physics/3d/Physics3DWorld.h"
#include "lark/physics/navmesh/NavMesh.h"
#include "lark/scene/Camera.h"
#include "lark/scene/ClippingNode.h"
#include "lark/scene/GridBase.h"
#include "lark/scene/Layer.h"
#include "lark/scene/NodeGrid.h"
#include "lark/scene/Scene.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBNodeOwners.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

namespace {

// --- init ---------------------------------------------------------------------

bool js_lark_LKScene_init(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_Scene_init";
    JSB_GET_THIS_NATIVE(lark::Scene, scene, cx, args, nullptr, kName);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, kName, argc, 0);
    }
    // An engine init that fails reaches the script as `false`, not as an error; errors are kept
    // for a bad receiver or argument count.
    args.rval().setBoolean(scene->init());
    return true;
}

bool js_lark_LKLayer_init(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_LKLayer_init";
    JSB_GET_THIS_NATIVE(lark::Layer, layer, cx, args, nullptr, kName);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, kName, argc, 0);
    }
    args.rval().setBoolean(layer->init());
    return true;
}

// --- physics and navigation ----------------------------------------------------------

bool js_lark_Scene_initWithPhysics(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_Scene_initWithPhysics";
    JSB_GET_THIS_NATIVE(lark::Scene, scene, cx, args, nullptr, kName);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, kName, argc, 0);
    }
    args.rval().setBoolean(scene->initWithPhysics());
    return true;
}

bool js_lark_ClippingNode_init(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_ClippingNode_init";
    JSB_GET_THIS_NATIVE(lark::ClippingNode, clipper, cx, args, nullptr, kName);
    // Two forms share this native: init() and init(stencil). An explicit undefined counts as an
    // argument, so init(undefined) has argc 1, misses the short form below and is refused by the
    // object test.
    if (argc > 1) {
        return jsb_wrong_argument_count(cx, kName, argc, 1);
    }
    if (argc == 0) {
        args.rval().setBoolean(clipper->init());
        return true;
    }
    // A clipping node without a stencil comes from the form without an
    // argument; a null stencil here is a mistake.
    JSB_PRECONDITION2(args[0].isObject(), cx, false, "%s : Error processing arguments", kName);
    lark::Node* stencil = jsb_ref_argument<lark::Node>(args[0]);
    JSB_PRECONDITION2(stencil != nullptr, cx, false, "Invalid Native Object");
    args.rval().setBoolean(clipper->init(stencil));
    return true;
}

// (object): an object standing for a native of class T (a camera, a
// navigation mesh, a grid), or null where the setter takes none. Reading
// the argument runs no script, so the owner found first is still alive when
// the setter runs.
template <class Owner, class T>
bool setMember(JSContext* cx, const JS::CallArgs& args, void (Owner::*setter)(T*), bool nullable,
               const char* bindingName, int line) {
    // Owner and T are deduced from the member pointer, so a caller picks the types just by naming
    // its setter. The receiver is tested before the count, so a dead owner is reported first even
    // when the arguments are wrong too.
    Owner* owner = jsb_this_native<Owner>(args, nullptr);
    if (owner == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, line, bindingName, "%s : Invalid Native Object",
                                   bindingName);
        return false;
    }
    if (args.length() != 1) {
        return jsb_wrong_argument_count(cx, bindingName, args.length(), 1);
    }
    T* member = nullptr;
    // Only null passes as "no member", and only for nullable setters: setNavMesh(null) skips this
    // block and hands the setter nullptr, setPhysics3DDebugCamera(null) fails the object test, and
    // undefined fails it for both.
    if (!(nullable && args[0].isNull())) {
        if (!args[0].isObject()) {
            jsb_report_binding_failure(cx, __FILE__, line, bindingName, "%s : Error processing arguments",
                                       bindingName);
            return false;
        }
        member = jsb_ref_argument<T>(args[0]);
        // Null here means the object stands for no usable native of T. Without this test it would
        // reach the setter looking just like a deliberate null.
        if (member == nullptr) {
            jsb_report_binding_failure(cx, __FILE__, line, bindingName, "Invalid Native Object");
            return false;
        }
    }
    (owner->*setter)(member);
    args.rval().setUndefined();
    return true;
}

bool js_lark_NodeGrid_setGrid(JSContext* cx, unsigned argc, JS::Value* vp) {
    // `__func__` and `__LINE__` are expanded here rather than inside setMember, so a failure names
    // this binding and its line. The same holds for the three setters below.
    return setMember(cx, JS::CallArgsFromVp(argc, vp), &lark::NodeGrid::setGrid, true, __func__, __LINE__);
}

bool js_lark_Scene_setPhysics3DDebugCamera(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setMember(cx, JS::CallArgsFromVp(argc, vp), &lark::Scene::setPhysics3DDebugCamera, false, __func__,
                     __LINE__);
}

bool js_lark_Scene_setNavMeshDebugCamera(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setMember(cx, JS::CallArgsFromVp(argc, vp), &lark::Scene::setNavMeshDebugCamera, true, __func__,
                     __LINE__);
}

bool js_lark_Scene_setNavMesh(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setMember(cx, JS::CallArgsFromVp(argc, vp), &lark::Scene::setNavMesh, true, __func__, __LINE__);
}

// The scene's 3D physics world or navigation mesh as a script object (the
// class of its dynamic type, else of the declared one), or null when the
// scene has none.
template <class T>
bool getSceneMember(JSContext* cx, const JS::CallArgs& args, T* (lark::Scene::*getter)() const,
                    const char* declaredType, const char* bindingName) {
    JSB_GET_THIS_NATIVE(lark::Scene, scene, cx, args, nullptr, bindingName);
    if (args.length() != 0) {
        return jsb_wrong_argument_count(cx, bindingName, args.length(), 0);
    }
    jsb_set_ref_result(cx, (scene->*getter)(), declaredType, args.rval());
    return true;
}

bool js_lark_Scene_getPhysics3DWorld(JSContext* cx, unsigned argc, JS::Value* vp) {
    return getSceneMember(cx, JS::CallArgsFromVp(argc, vp), &lark::Scene::getPhysics3DWorld,
                          "lark::Physics3DWorld", "js_lark_Scene_getPhysics3DWorld");
}

bool js_lark_Scene_getNavMesh(JSContext* cx, unsigned argc, JS::Value* vp) {
    return getSceneMember(cx, JS::CallArgsFromVp(argc, vp), &lark::Scene::getNavMesh, "lark::NavMesh",
                          "js_lark_Scene_getNavMesh");
}

// --- touch lists ------------------------------------------------------------------------

bool js_lark_EventTouch_getTouches(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_EventTouch_getTouches";
    JSB_GET_THIS_NATIVE(lark::EventTouch, event, cx, args, nullptr, kName);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, kName, argc, 0);
    }
    // Making script objects runs no script, but a copy keeps the walk
    // independent of the event all the same.
    const std::vector<lark::Touch*> touches = event->getTouches();
    // Rooted because storing elements allocates and may collect, which could leave a bare pointer
    // stale. On failure the engine's exception is already pending, so returning false is enough.
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (array == nullptr) {
        return false;
    }
    JS::RootedValue element(cx);
    for (std::size_t i = 0; i < touches.size(); ++i) {
        jsb_set_ref_result(cx, touches[i], "lark::Touch", &element);
        // A failed store ends the list early but not the call: the exception is cleared because
        // the native goes on to return true, and script gets the elements stored so far.
        if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), element)) {
            JS_ClearPendingException(cx);
            break;
        }
    }
    args.rval().setObject(*array);
    return true;
}

bool js_lark_EventTouch_setTouches(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_EventTouch_setTouches";
    // This first lookup only rejects a bad receiver before any element is read; its pointer is not
    // kept, since script run by those reads could end the event's life.
    JSB_PRECONDITION2(jsb_this_native<lark::EventTouch>(args, nullptr) != nullptr, cx, false,
                      "%s : Invalid Native Object", kName);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, kName, argc, 1);
    }
    JS::RootedObject array(cx);
    uint32_t length = 0;
    JSConversionBudget budget;
    JSB_PRECONDITION2(jsb_admitted_array(cx, args[0], budget, &array, &length), cx, false,
                      "%s : Error processing arguments", kName);
    // Reading elements can run script: the touches found are held until the
    // list is handed over, and the event is looked up again afterwards.
    lark::Vector<lark::Touch*> held;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        // A getter that throws leaves its exception pending, and false passes it on to the caller;
        // the event has not been changed yet.
        if (!JS_GetElement(cx, array, i, &element)) {
            return false;
        }
        // Elements that stand for no touch are skipped without an error, so [t1, {}, t2] yields
        // two touches and the positions close up.
        if (lark::Touch* touch = jsb_ref_argument<lark::Touch>(element)) {
            held.pushBack(touch);
        }
    }
    lark::EventTouch* event = jsb_this_native<lark::EventTouch>(args, nullptr);
    JSB_PRECONDITION2(event != nullptr, cx, false, "%s : Invalid Native Object", kName);
    // A plain copy of the pointers for the engine's call; `held` stays in scope until the return,
    // so the touches outlive that call.
    std::vector<lark::Touch*> touches(held.begin(), held.end());
    // Logged before the cut, so the message carries the count that was given. A list two longer
    // than MAX_TOUCHES loses its last two; one of exactly MAX_TOUCHES passes whole.
    if (touches.size() > static_cast<std::size_t>(lark::EventTouch::MAX_TOUCHES)) {
        lark::log("%s : %zu touches given, an event carries at most %d; the rest are dropped", kName,
                  touches.size(), lark::EventTouch::MAX_TOUCHES);
        touches.resize(lark::EventTouch::MAX_TOUCHES);
    }
    event->setTouches(touches);
    args.rval().setUndefined();
    return true;
}

// The number in each entry only sets the function's `length` in script; the natives check argc
// themselves, so ClippingNode's init lists 0 yet takes a stencil. JS_FS_END must close each table,
// as it is what marks the end for whoever walks it.
const JSFunctionSpec kEventTouchMethods[] = {
    JS_FN("getTouches", js_lark_EventTouch_getTouches, 0, kJsbEnumerable),
    JS_FN("setTouches", js_lark_EventTouch_setTouches, 0, kJsbEnumerable), JS_FS_END};

const JSFunctionSpec kLayerMethods[] = {JS_FN("init", js_lark_LKLayer_init, 0, kJsbEnumerable), JS_FS_END};

const JSFunctionSpec kSceneMethods[] = {JS_FN("init", js_lark_LKScene_init, 0, kJsbEnumerable), JS_FS_END};

const JSFunctionSpec kNodeGridMethods[] = {JS_FN("setGrid", js_lark_NodeGrid_setGrid, 1, kJsbEnumerable),
                                           JS_FS_END};

const JSFunctionSpec kClippingNodeMethods[] = {JS_FN("init", js_lark_ClippingNode_init, 0, kJsbEnumerable),
                                               JS_FS_END};

// A second table for the same prototype as kSceneMethods; the names do not overlap, so neither
// install replaces an entry of the other.
const JSFunctionSpec kScenePhysicsMethods[] = {
    JS_FN("setPhysics3DDebugCamera", js_lark_Scene_setPhysics3DDebugCamera, 1, kJsbEnumerable),
    JS_FN("initWithPhysics", js_lark_Scene_initWithPhysics, 0, kJsbEnumerable),
    JS_FN("getPhysics3DWorld", js_lark_Scene_getPhysics3DWorld, 0, kJsbEnumerable),
    JS_FN("getNavMesh", js_lark_Scene_getNavMesh, 0, kJsbEnumerable),
    JS_FN("setNavMeshDebugCamera", js_lark_Scene_setNavMeshDebugCamera, 1, kJsbEnumerable),
    JS_FN("setNavMesh", js_lark_Scene_setNavMesh, 1, kJsbEnumerable),
    JS_FS_END};

}  // namespace

// The second parameter is unused because owners are found by registered type name. The classes
// must therefore be registered before this runs: a type not yet known gets none of its methods.
void jsb_install_node_scene_bindings(JSContext* cx, JS::HandleObject /*lk*/) {
    jsb_install_on_prototype(cx, "lark::EventTouch", kEventTouchMethods);
    jsb_install_on_prototype(cx, "lark::Layer", kLayerMethods);
    jsb_install_on_prototype(cx, "lark::Scene", kSceneMethods);
    jsb_install_on_prototype(cx, "lark::Scene", kScenePhysicsMethods);
    jsb_install_on_prototype(cx, "lark::NodeGrid", kNodeGridMethods);
    jsb_install_on_prototype(cx, "lark::ClippingNode", kClippingNodeMethods);
}
