// `initWithFunction` of the call-function action's prototype, installed by
// the action bindings: (function[, this[, extra data]]). The action must be
// bound; when it fires, the function is called with `this` (the global
// object for null) and two arguments, the target node's script object and
// the extra data.
#pragma once

#include <jsapi.h>

#include <functional>
#include <memory>

class JSCallbackWrapper;

namespace lark {
class Node;
}

bool js_lark_CallFunc_initWithFunction(JSContext* cx, unsigned argc, JS::Value* vp);

// What a call-function action made by script runs: the wrapper's function
// (nothing when it is null or undefined) with `this` (the global object for
// null) and (the node's script object or null, the extra data). A throw is
// reported. The function shares the wrapper, so it lives as long as the
// action and its clones.
std::function<void(lark::Node*)> jsb_call_func_function(std::shared_ptr<JSCallbackWrapper> wrapper);
