/*
 * Decides whether a script value may be kept for a later call and otherwise raises a TypeError
 * naming the function or property and the kind expected; the two argument checks share one test
 * and one message form.
 */
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"

#include <string>

#include "lark/scripting/js-bindings/manual/BindingErrors.h"

namespace {

// A wrong kind of value is a type error in the script's own terms.
bool refuse(JSContext* cx, const std::string& message) {
    jsb_raise_type_error(cx, message.c_str());
    return false;
}

// A value passes when it fits, or when it is nullish and the caller accepts that. For "load",
// position 2, "a function" and kAccepted, the number 5 gives "load: argument 2 must be a function
// or null".
bool checkArgument(JSContext* cx, const char* functionName, unsigned position, bool fits, bool isNullish,
                   JSBNullArgument null, const char* kind) {
    if (fits || (isNullish && null == JSBNullArgument::kAccepted)) {
        return true;
    }
    return refuse(cx, std::string(functionName) + ": argument " + std::to_string(position) + " must be " +
                          kind + (null == JSBNullArgument::kAccepted ? " or null" : ""));
}

}  // namespace

bool jsb_is_function(JS::HandleValue value) {
    // The object test has to come first, since toObject is valid only on a value that holds an
    // object.
    return value.isObject() && JS::IsCallable(&value.toObject());
}

bool jsb_check_function_argument(JSContext* cx, const char* functionName, unsigned position,
                                 JS::HandleValue value, JSBNullArgument null) {
    return checkArgument(cx, functionName, position, jsb_is_function(value), value.isNullOrUndefined(), null,
                         "a function");
}

bool jsb_check_object_argument(JSContext* cx, const char* functionName, unsigned position,
                               JS::HandleValue value, JSBNullArgument null) {
    return checkArgument(cx, functionName, position, value.isObject(), value.isNullOrUndefined(), null,
                         "an object");
}

bool jsb_check_function_property(JSContext* cx, const char* propertyName, JS::HandleValue value) {
    if (jsb_is_function(value) || value.isNullOrUndefined()) {
        return true;
    }
    return refuse(cx, std::string(propertyName) + " must be a function or null");
}
