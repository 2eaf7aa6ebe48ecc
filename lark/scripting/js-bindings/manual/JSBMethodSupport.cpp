/*
 * Shared steps of the bindings: finding the native behind a script object, raising argument
 * errors, and turning natives and functions into what the other side can hold. Natives and script
 * objects are matched through their proxy, so a missing proxy reads as a null native. The argument
 * error helpers return false in every case, so a binding can return their result directly.
 */
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"

#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Object.h>

#include <cstring>

#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

// The class kind is checked before the cast because the stored pointer is untyped: a plain native
// is no lark::Ref and would be misread as one.
lark::Ref* jsb_ref_native_of(JSObject* object) {
    if (object == nullptr || jsbg_class_kinds().find(JS::GetClass(object)) == JSBClassKind::kPlain) {
        return nullptr;
    }
    return static_cast<lark::Ref*>(jsb_native_of(object));
}

// With a type name, `this` must have exactly that registered script class, so an object of a
// derived class is refused too. With a null name, an object of whatever class passes as long as it
// has a proxy.
void* jsb_this_native_pointer(const JS::CallArgs& args, const char* typeName) {
    if (!args.thisv().isObject()) {
        return nullptr;
    }
    JSObject* self = &args.thisv().toObject();
    if (typeName != nullptr) {
        ScriptingCore* host = ScriptingCore::getInstance();
        JSTypeClass* typeClass = host != nullptr ? host->findTypeClass(typeName) : nullptr;
        if (typeClass == nullptr || JS::GetClass(self) != typeClass->jsclass) {
            return nullptr;
        }
    }
    JSNativeProxy* proxy = jsb_find_proxy_by_script_object(self);
    return proxy != nullptr ? proxy->native : nullptr;
}

// Returns false even when no error may be raised. setCallback called with three arguments reports
// "js_lark_MenuItem_setCallback : wrong number of arguments: 3, was expecting 1".
bool jsb_wrong_argument_count(JSContext* cx, const char* bindingName, unsigned given, unsigned expected) {
    if (!jsb_may_raise_error(cx)) {
        return false;
    }
    if (bindingName == nullptr) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %u, was expecting %u", given, expected);
    } else {
        JS_ReportErrorUTF8(cx, "%s : wrong number of arguments: %u, was expecting %u", bindingName, given,
                           expected);
    }
    return false;
}

bool jsb_no_matching_overload(JSContext* cx, const char* bindingName) {
    if (jsb_may_raise_error(cx)) {
        JS_ReportErrorUTF8(cx, "%s : wrong number of arguments", bindingName);
    }
    return false;
}

// A stopped turn overrides a successful conversion. Returning false with no exception pending ends
// the script in a way its catch blocks cannot intercept.
bool jsb_accept_arguments(JSContext* cx, bool converted) {
    if (!jsb_script_turn_stopped()) {
        return converted;
    }
    // What a conversion raised itself goes with the stop.
    JS_ClearPendingException(cx);
    return false;
}

bool jsb_conversion_script_threw(JSContext* cx) {
    if (!JS_IsExceptionPending(cx)) {
        return false;
    }
    JS::RootedValue pending(cx);
    if (!JS_GetPendingException(cx, &pending)) {
        return false;
    }
    // A conversion's refusal is an error object; script may throw anything.
    if (!pending.isObject()) {
        return true;
    }
    JS::RootedObject thrown(cx, &pending.toObject());
    // The report belongs to the error object, so `thrown` has to stay rooted while the file name
    // is being read.
    const JSErrorReport* report = JS_ErrorFromException(cx, thrown);
    if (report == nullptr) {
        return true;
    }
    // A refusal is placed where the binding was called from; what script
    // threw, where it threw.
    JS::AutoFilename file;
    unsigned line = 0;
    if (!JS::DescribeScriptedCaller(cx, &file, &line)) {
        return true;
    }
    // Text evaluated without a file name has none on either side.
    const char* reported = report->filename != nullptr ? report->filename : "";
    const char* caller = file.get() != nullptr ? file.get() : "";
    const bool atTheCall = std::strcmp(reported, caller) == 0 && report->lineno == line;
    return !atTheCall;
}

// The result is null when the native, its type class or its script object is missing.
void jsb_set_ref_result(JSContext* cx, lark::Ref* native, const char* declaredTypeName,
                        JS::MutableHandleValue result) {
    JSTypeClass* typeClass = native != nullptr ? jsb_type_class_of(native, declaredTypeName) : nullptr;
    JSObject* object =
        typeClass != nullptr
            ? jsb_get_or_create_script_object(cx, native, typeClass, jsb_dynamic_type_name(native).c_str())
            : nullptr;
    result.setObjectOrNull(object);
}

void jsb_set_plain_result(JSContext* cx, lark::PlainNative* native, const char* typeName,
                          JS::MutableHandleValue result) {
    // Set first, so that each early or failed path below leaves null.
    result.setNull();
    if (native == nullptr) {
        return;
    }
    // An object already bound to this native is reused, so script comparing two results for the
    // same native sees one identity.
    if (JSNativeProxy* proxy = jsb_find_proxy_by_native(native)) {
        if (proxy->jsobj != nullptr) {
            result.setObject(*proxy->jsobj);
            return;
        }
    }
    ScriptingCore* host = ScriptingCore::getInstance();
    JSTypeClass* typeClass = host != nullptr ? host->findTypeClass(typeName) : nullptr;
    JS::RootedObject object(cx, jsb_new_script_object(cx, typeClass));
    // The object is handed out only once it is bound; an unbound one would have no native behind
    // it.
    if (object != nullptr && jsb_bind_proxy(native, object) != nullptr) {
        result.setObject(*object);
    }
}

// Null or undefined succeeds with an empty wrapper, so callers must test the wrapper as well as
// the result; false means the argument is something other than a function.
bool jsb_function_argument(JSContext* cx, JS::HandleValue argument, JS::HandleObject thisObject,
                           std::shared_ptr<JSFunctionWrapper>* wrapper) {
    wrapper->reset();
    if (argument.isNullOrUndefined()) {
        return true;
    }
    if (!jsb_is_function(argument)) {
        return false;
    }
    if (thisObject == nullptr) {
        // No owner object: the host's root owns the function.
        *wrapper = jsb_share_wrapper(new JSFunctionWrapper(cx, thisObject, argument));
        return true;
    }
    JS::RootedValue owner(cx, JS::ObjectValue(*thisObject));
    *wrapper = jsb_share_wrapper(new JSFunctionWrapper(cx, thisObject, argument, owner));
    return true;
}

bool js_get_nativeObj(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setBoolean(true);
    return true;
}
