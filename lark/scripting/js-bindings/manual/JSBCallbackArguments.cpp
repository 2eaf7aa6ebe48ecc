#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"

#include <js/ErrorReport.h>

#include <string>

namespace {

// One message slot whose text is the whole message, raised as a TypeError:
// a wrong kind of value is a type error in the script's own terms.
const JSErrorFormatString kTypeErrorFormat = {"JSBCallbackArgumentError", "{0}", 1, JSEXN_TYPEERR};

const JSErrorFormatString* typeErrorFormat(void*, unsigned) {
    return &kTypeErrorFormat;
}

bool refuse(JSContext* cx, const std::string& message) {
    if (!JS_IsExceptionPending(cx)) {
        JS_ReportErrorNumberUTF8(cx, typeErrorFormat, nullptr, 0, message.c_str());
    }
    return false;
}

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
