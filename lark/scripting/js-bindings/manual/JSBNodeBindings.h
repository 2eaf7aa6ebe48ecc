// The hand-written methods of Node and of the few node and event classes
// the generated bindings cannot express: the life-cycle methods a script
// subclass calls from its own overrides, the setters that take one record
// or two numbers, the conversions to world space, the additional transform
// in its matrix and affine forms, the `init` of Layer and Scene, the
// scene's physics and navigation cameras, and the touch list of a touch
// event.
//
// Each method checks its `this` native first and again after converting
// its arguments: a conversion can run script (getters, valueOf) that lets
// the native die, so no native pointer is carried across one. Main thread
// only.
#pragma once

#include <jsapi.h>

// Installs the methods on the prototypes the class registrations made
// (`lark::Node`, `lark::Layer`, `lark::Scene`, `lark::EventTouch`); a class
// that is not registered gets nothing. Registers the life-cycle methods as
// the host's native defaults, so a script object that keeps them has not
// overridden them.
void jsb_install_node_bindings(JSContext* cx, JS::HandleObject lk);

bool js_lark_Node_onEnter(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Node_onExit(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Node_onEnterTransitionDidFinish(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Node_onExitTransitionDidStart(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Node_cleanup(JSContext* cx, unsigned argc, JS::Value* vp);
