// `initWithFunction` of the call-function action's prototype, installed by
// the action bindings: (function[, this[, extra data]]). The action must be
// bound; when it fires, the function is called with `this` (the global
// object for null) and two arguments, the target node's script object and
// the extra data.
#pragma once

#include <jsapi.h>

bool js_lark_CallFunc_initWithFunction(JSContext* cx, unsigned argc, JS::Value* vp);
