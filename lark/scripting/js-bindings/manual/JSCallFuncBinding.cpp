/*
 * Makes a native call-function action run a script function. The binding checks the action and its
 * arguments, puts the function, its `this` and the extra data into a JSCallbackWrapper owned by
 * the action's script object, and gives the action a std::function that shares this wrapper. When
 * the action fires, that function reads the wrapper's values afresh, builds the two arguments and
 * calls through JSCallbackWrapper::callFunctionWith.
 */
#include "lark/scripting/js-bindings/manual/JSCallFuncBinding.h"

#include <memory>

#include "lark/actions/CallFuncN.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

namespace {

void callWithNode(const std::shared_ptr<JSCallbackWrapper>& wrapper, lark::Node* node) {
    JSBHostRealm entered;
    if (!entered.ok()) {
        return;
    }
    JSContext* cx = entered.cx();
    // A null function passes the binding's argument check but is never stored, so the action fires
    // as a no-op, before a script object is made for the node.
    if (wrapper->callbackFunction().isNullOrUndefined()) {
        return;
    }
    JS::RootedValueArray<2> args(cx);
    args[0].setObjectOrNull(
        node != nullptr
            ? jsb_get_or_create_script_object(cx, node, jsb_type_class_of(node, "lark::Node"), "lark::Node")
            : nullptr);
    args[1].set(wrapper->extraData());
    // callFunctionWith does not read the wrapper's stored `this`, so it has to be resolved here
    // and passed in.
    JS::RootedValue thisValue(cx, wrapper->callbackThis());
    if (thisValue.isNullOrUndefined()) {
        thisValue.setObject(*entered.global());
    }
    JS::RootedValue ignored(cx);
    wrapper->callFunctionWith(thisValue, args, &ignored);
}

}  // namespace

bool js_lark_CallFunc_initWithFunction(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 1 || argc > 3) {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments");
        return false;
    }
    // Checked by its dynamic type: another action's (or a node's) native must
    // never be taken for a call-function action.
    auto* action = jsb_this_native<lark::CallFuncN>(args, nullptr);
    JSB_PRECONDITION2(action != nullptr, cx, false, "Invalid Native Object");
    if (!jsb_check_function_argument(cx, "CallFunc.initWithFunction", 1, args[0],
                                     JSBNullArgument::kAccepted)) {
        return false;
    }
    JS::RootedValue owner(cx, args.thisv());
    // Given an owner, the wrapper does not unlink its values when it dies; they stay linked under
    // the action's script object.
    auto wrapper = jsb_share_wrapper(new JSCallbackWrapper(owner));
    wrapper->setCallbackFunction(args[0]);
    if (argc >= 2) {
        // A null `this` leaves the slot undefined, which callWithNode later turns into the global
        // object.
        wrapper->setCallbackThis(args[1]);
    }
    if (argc == 3) {
        wrapper->setExtraData(args[2]);
    }
    action->initWithFunction(jsb_call_func_function(wrapper));
    args.rval().setUndefined();
    return true;
}

std::function<void(lark::Node*)> jsb_call_func_function(std::shared_ptr<JSCallbackWrapper> wrapper) {
    return [wrapper = std::move(wrapper)](lark::Node* node) { callWithNode(wrapper, node); };
}
