// The steps every bound method and static function shares: finding the
// native of `this` (of the bound type, never another object's native
// reinterpreted), the argument-count and conversion failures with their
// texts, native results as script objects, and script functions as native
// callbacks. Each failure returns false with a script error raised (or one
// already pending); nothing throws across the engine.
#pragma once

#include <jsapi.h>

#include <memory>
#include <type_traits>

#include "lark/base/PlainNative.h"
#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"

class JSFunctionWrapper;

// The Ref native an object stands for, or null: objects of classes whose
// natives are not Refs (plain classes, the host's own record classes) give
// null, never their native read as a Ref.
lark::Ref* jsb_ref_native_of(JSObject* object);

// The native of class T a value stands for (checked by its dynamic type),
// or null.
template <class T>
T* jsb_ref_argument(JS::HandleValue value) {
    lark::Ref* native = value.isObject() ? jsb_ref_native_of(&value.toObject()) : nullptr;
    return native != nullptr ? dynamic_cast<T*>(native) : nullptr;
}

// The native bound to `this`, or null (no object, no record, a dead
// native). `typeName` names the native class for classes not derived from
// lark::Ref: only an object of the class registered under it qualifies.
void* jsb_this_native_pointer(const JS::CallArgs& args, const char* typeName);

// The native of class T recorded at `bound`: plain natives (PlainNative)
// are recorded by the address of that base, which announces their death.
template <class T>
T* jsb_plain_native_from(void* bound) {
    if constexpr (std::is_base_of_v<lark::PlainNative, T>) {
        return bound != nullptr ? static_cast<T*>(static_cast<lark::PlainNative*>(bound)) : nullptr;
    } else {
        return static_cast<T*>(bound);
    }
}

template <class T>
T* jsb_this_native(const JS::CallArgs& args, const char* typeName) {
    if constexpr (std::is_base_of_v<lark::Ref, T>) {
        // Ref natives are recorded by their Ref address; the dynamic cast
        // refuses `this` objects of another class.
        return jsb_ref_argument<T>(args.thisv());
    } else {
        return jsb_plain_native_from<T>(jsb_this_native_pointer(args, typeName));
    }
}

// Declares `T* var` as the native of `this` or fails the binding with
// "<binding> : Invalid Native Object" (logged with the line of the check).
#define JSB_GET_THIS_NATIVE(T, var, cx, args, typeName, bindingName) \
    T* var = jsb_this_native<T>((args), (typeName));                 \
    JSB_PRECONDITION2(var != nullptr, (cx), false, "%s : Invalid Native Object", (bindingName))

// Whether converted arguments may reach the native: every conversion
// succeeded (one whose script threw or was stopped fails, the thrown error
// left pending), and the script turn is not stopped. In a stopped turn
// whatever script a conversion ran (a getter, valueOf, toString) was
// refused, so what it read is not the script's value: the binding fails
// without an error, as the stop asks (an error a conversion raised is
// dropped).
bool jsb_accept_arguments(JSContext* cx, bool converted);

// After a form of an overloaded binding did not convert: whether the error
// left pending is one the script a conversion ran threw (a getter, valueOf,
// toString), which ends the binding with that error in its place, rather
// than a conversion's own refusal, raised at the call, after which the next
// form is tried.
bool jsb_conversion_script_threw(JSContext* cx);

// Fails the binding with "<binding> : Error processing arguments" (logged)
// unless the arguments are accepted (jsb_accept_arguments).
#define JSB_CHECK_ARGUMENTS(ok, cx, bindingName)                                                        \
    JSB_PRECONDITION2(jsb_accept_arguments((cx), (ok)), (cx), false, "%s : Error processing arguments", \
                      (bindingName))

// "<binding> : wrong number of arguments: <given>, was expecting <expected>"
// as a script error (no log line; without the "<binding> : " part for a null
// binding name); always false.
bool jsb_wrong_argument_count(JSContext* cx, const char* bindingName, unsigned given, unsigned expected);
// "<binding> : wrong number of arguments" for overloaded functions where no
// overload fits; always false.
bool jsb_no_matching_overload(JSContext* cx, const char* bindingName);

// The getter of "__nativeObj", the marker every bound prototype carries:
// always true.
bool js_get_nativeObj(JSContext* cx, unsigned argc, JS::Value* vp);

// The script object of a native result (its dynamic type's class, else the
// declared one) or null for a null native or an unregistered type.
void jsb_set_ref_result(JSContext* cx, lark::Ref* native, const char* declaredTypeName,
                        JS::MutableHandleValue result);

// The script object of a native not derived from lark::Ref (singletons such
// as the file utilities): the bound one, else a new object of the class
// registered under `typeName`, bound without a root so it goes with the
// collector. Null for a null native or an unregistered type. Only a
// PlainNative may be handed out: its death unbinds the object, which a
// script may keep past it.
void jsb_set_plain_result(JSContext* cx, lark::PlainNative* native, const char* typeName,
                          JS::MutableHandleValue result);

// A script function argument for a native callback: true with `wrapper`
// set for a function, true with `wrapper` empty for null or undefined (the
// binding installs an empty callback), false for anything else (the caller
// fails with "Error processing arguments"). The wrapper keeps the function
// linked to `thisObject`, so it lives as long as both the native callback
// and that object.
bool jsb_function_argument(JSContext* cx, JS::HandleValue argument, JS::HandleObject thisObject,
                           std::shared_ptr<JSFunctionWrapper>* wrapper);
