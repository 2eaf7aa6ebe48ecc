// The hand-written action bindings: `create` of Sequence and Spawn (actions
// as separate arguments or in one array), the wrapping methods of
// ActionInterval (`repeat`, `repeatForever`, `_speed`, `easing`), the path
// actions whose arguments are point arrays (Bezier, cardinal and
// Catmull-Rom splines), and `create` of CallFunc, whose action calls a
// script function. Main thread only.
#pragma once

#include <jsapi.h>

// Installs the statics on the class constructors read from `lk` and the
// methods on the prototypes the class registrations made; a class that is
// not registered gets nothing.
void jsb_install_action_bindings(JSContext* cx, JS::HandleObject lk);

// `startWithTarget`, `setTarget` and `setOriginalTarget` (node or null) of
// every action: the action then holds the nodes a script handed it
// (Action::holdTargetsForScript), so a game that drives an action by hand may
// let the node go.
bool js_lark_Action_startWithTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Action_setTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Action_setOriginalTarget(JSContext* cx, unsigned argc, JS::Value* vp);

// `create` of CallFunc: (function[, this[, extra data]]).
bool js_callFunc(JSContext* cx, unsigned argc, JS::Value* vp);
