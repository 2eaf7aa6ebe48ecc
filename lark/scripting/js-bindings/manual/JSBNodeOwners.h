// Where the node and action bindings go (the prototype a class registration
// made for a native class, a class constructor read from a namespace
// object: null for a class not registered yet, and nothing is defined on a
// null owner), and what their arguments stand for.
#pragma once

#include <jsapi.h>

#include <cstdint>

#include "lark/core/Ref.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

// Attribute sets of the installs: read-only statics, enumerable methods.
constexpr unsigned kJsbReadOnly = JSPROP_READONLY | JSPROP_PERMANENT;
constexpr unsigned kJsbEnumerable = JSPROP_ENUMERATE | JSPROP_PERMANENT;

// The longest array a binding walks element by element. A script can give
// any length (a sparse array, a proxy): beyond this the walk would only
// spin or allocate without end, so longer arrays are refused.
constexpr uint32_t kJsbMaxArrayElements = 1u << 20;

// Defines `specs` on the prototype of `typeName` (skipped when the class is
// not registered).
void jsb_install_on_prototype(JSContext* cx, const char* typeName, const JSFunctionSpec* specs);
// Defines `specs` on ns[name] (skipped when there is no such class).
void jsb_install_on_class(JSContext* cx, JS::HandleObject ns, const char* name, const JSFunctionSpec* specs);

// The native of class T an argument stands for (checked by its dynamic
// type), or null.
template <class T>
T* jsb_ref_argument(JS::HandleValue value) {
    lark::Ref* native = value.isObject() ? jsb_ref_native_of(&value.toObject()) : nullptr;
    return native != nullptr ? dynamic_cast<T*>(native) : nullptr;
}
