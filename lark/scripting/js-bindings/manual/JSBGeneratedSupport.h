// What the generated bindings share, so that each generated method stays a
// few lines: one overloaded conversion per argument or result type (the
// conversions of JSConversions.h under one name, chosen by the compiler
// from the argument's declared type), the fast lookup of the native behind
// `this`, script functions as typed native callbacks, and the registration
// of a whole generated module, base classes first. Main thread only.
#pragma once

#include <js/Object.h>
#include <js/PropertySpec.h>
#include <jsapi.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/base/Vector.h"
#include "lark/base/math/AffineTransform.h"
#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Quaternion.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/base/math/Vec4.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBClassKinds.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBGeneratedTextRecords.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBNumberArguments.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

namespace lark {
class Node;
}

// One class of a generated module. `parent` indexes the module's class
// list (-1: no bound base here); a class always comes after its parent. A
// class whose nearest bound base is another module's names that base's
// type in `foreignParent`: the modules register base modules first, so its
// prototype is already there.
struct JSBGeneratedClass {
    const char* name;
    const char* typeName;
    bool isRef;
    JSNative constructor;  // the refusing one for classes scripts cannot construct
    const JSFunctionSpec* methods;
    const JSFunctionSpec* statics;
    bool extendable;
    int parent;
    const char* foreignParent;
};

// A method whose binding is the engine's own behaviour, for telling a
// script override from the inherited binding (node life cycle, action
// update).
struct JSBNativeDefault {
    const char* method;
    JSNative native;
};

// Registers the classes on the namespace object `nsName` in list order,
// each with its parent's prototype, then the native defaults. A class the
// engine refuses is logged and skipped; its subclasses hang from no parent,
// as do classes whose base module was not registered (logged).
void jsbg_register_module(JSContext* cx, JS::HandleObject global, const char* nsName,
                          const JSBGeneratedClass* const* classes, int count,
                          const JSBNativeDefault* defaults, int defaultCount);

// --- `this` -----------------------------------------------------------------------

// The Ref native an object of a class of `kind` stands for, or null.
// Objects of registered Ref classes carry it in reserved slot 0 (cleared
// when the record goes); others go through the host's lookup.
inline lark::Ref* jsbg_ref_of_kind(JSObject* self, JSBClassKind kind) {
    switch (kind) {
        case JSBClassKind::kRef:
        case JSBClassKind::kNode: {
            const JS::Value& slot = JS::GetReservedSlot(self, 0);
            return slot.isDouble() ? static_cast<lark::Ref*>(slot.toPrivate()) : nullptr;
        }
        case JSBClassKind::kPlain:
            return nullptr;
        case JSBClassKind::kUnknown:
            break;
    }
    return jsb_ref_native_of(self);
}

// The native bound to `this` when it is a Ref, or null.
inline lark::Ref* jsbg_this_ref(const JS::CallArgs& args) {
    if (!args.thisv().isObject()) {
        return nullptr;
    }
    JSObject* self = &args.thisv().toObject();
    return jsbg_ref_of_kind(self, jsbg_class_kinds().find(JS::GetClass(self)));
}

// The Ref native of `this` as a T, or null when `this` stands for nothing
// or for a native of another class. Node methods on objects of node
// classes need no type test at all; otherwise the exact class is the
// common case and costs one type comparison.
template <class T>
inline __attribute__((always_inline)) T* jsbg_this(const JS::CallArgs& args) {
    static_assert(std::is_base_of_v<lark::Ref, T>, "plain classes use JSBG_THIS_PLAIN");
    if (!args.thisv().isObject()) {
        return nullptr;
    }
    JSObject* self = &args.thisv().toObject();
    const JSClass* jsClass = JS::GetClass(self);
    const JSBClassKind kind =
        jsb_is_node_class(jsClass) ? JSBClassKind::kNode : jsbg_class_kinds().find(jsClass);
    lark::Ref* ref = jsbg_ref_of_kind(self, kind);
    if (ref == nullptr) {
        return nullptr;
    }
    if constexpr (std::is_same_v<T, lark::Node>) {
        if (kind == JSBClassKind::kNode) {
            return static_cast<T*>(ref);
        }
    }
    if (typeid(*ref) == typeid(T)) {
        return static_cast<T*>(ref);
    }
    return dynamic_cast<T*>(ref);
}

// `T* var` for the native of `this`, else the binding fails with
// "<binding> : Invalid Native Object". Non-Ref classes check the object's
// class against the one registered under `typeName`.
#define JSBG_THIS(T, var)        \
    T* var = jsbg_this<T>(args); \
    JSB_PRECONDITION2(var != nullptr, cx, false, "%s : Invalid Native Object", __func__)
#define JSBG_THIS_PLAIN(T, var, typeName)        \
    T* var = jsb_this_native<T>(args, typeName); \
    JSB_PRECONDITION2(var != nullptr, cx, false, "%s : Invalid Native Object", __func__)

// The constructor and `ctor` of a concrete Ref class.
#define JSBG_CONSTRUCTORS(Binding, T, typeName)                                             \
    bool Binding##_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {               \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                                   \
        return jsb_construct_new_ref(cx, args, new (std::nothrow) T(), typeName, __func__); \
    }                                                                                       \
    bool Binding##_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {                      \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                                   \
        return jsb_ctor_new_ref(cx, args, new (std::nothrow) T(), typeName, __func__);      \
    }

// The constructor of a class scripts cannot construct (abstract, or made
// only by the engine or its static functions): `new` raises a TypeError
// naming the class as scripts see it ("lk.NavMesh").
#define JSBG_NO_CONSTRUCTOR(Binding, scriptName)                                      \
    bool Binding##_constructor(JSContext* cx, unsigned, JS::Value*) {                 \
        return jsb_refuse_construction(cx, scriptName, __FILE__, __LINE__, __func__); \
    }

// --- script -> native ------------------------------------------------------------------

// The length of an array value, at most what one conversion admits (false,
// logged, for a longer one; false for anything else).
bool jsbg_array_length(JSContext* cx, JS::HandleValue v, JS::MutableHandleObject array, uint32_t* length);

// Overloads that did not take the arguments leave no error behind.
void jsbg_clear_pending(JSContext* cx);
JSObject* jsbg_new_array(JSContext* cx, size_t length);

bool jsbg_from(JSContext* cx, JS::HandleValue v, bool* out);
// Numbers already of the wanted kind convert without a call.
bool jsbg_int_from(JSContext* cx, JS::HandleValue v, int* out);
bool jsbg_double_from(JSContext* cx, JS::HandleValue v, double* out);
inline bool jsbg_from(JSContext* cx, JS::HandleValue v, int* out) {
    std::int32_t number = 0;
    if (jsb_read_int32(v.get(), &number)) {
        *out = number;
        return true;
    }
    return jsbg_int_from(cx, v, out);
}
inline bool jsbg_from(JSContext* cx, JS::HandleValue v, double* out) {
    if (jsb_read_number(v.get(), out)) {
        return true;
    }
    return jsbg_double_from(cx, v, out);
}
inline bool jsbg_from(JSContext* cx, JS::HandleValue v, float* out) {
    double number = 0;
    if (!jsbg_from(cx, v, &number)) {
        return false;
    }
    *out = static_cast<float>(number);
    return true;
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, signed char* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, unsigned char* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, short* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, unsigned short* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, unsigned int* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, long* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, unsigned long* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, long long* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, std::string* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, const char** out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Vec2* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Vec3* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Vec4* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Quaternion* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Size* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Rect* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Color3B* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Color4B* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Color4F* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::BlendFunc* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::AffineTransform* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Mat4* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Value* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::ValueVector* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::ValueMap* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::ValueMapIntKey* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, std::vector<std::string>* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, std::vector<int>* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, std::vector<float>* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, std::vector<lark::Vec2>* out);
bool jsbg_from(JSContext* cx, JS::HandleValue v, std::map<std::string, std::string>* out);

// The Ref native of an object, checked to be a T; null and undefined give
// null. A plain number never becomes a pointer.
lark::Ref* jsbg_ref_of(JSContext* cx, JS::HandleValue v, bool* ok);
template <class T>
std::enable_if_t<std::is_base_of_v<lark::Ref, std::remove_const_t<T>>, bool> jsbg_from(JSContext* cx,
                                                                                       JS::HandleValue v,
                                                                                       T** out) {
    bool ok = false;
    lark::Ref* ref = jsbg_ref_of(cx, v, &ok);
    if (!ok) {
        return false;
    }
    if (ref == nullptr) {
        *out = nullptr;
        return true;
    }
    auto* typed = dynamic_cast<T*>(ref);
    if (typed == nullptr) {
        return false;
    }
    *out = typed;
    return true;
}

// A method whose object argument only the engine itself sets (a child's
// parent, which addChild sets with the child it retains): a script keeping a
// raw pointer there would leave the engine holding what the script lets go.
// Logs one line naming the binding and what sets it instead; the call does
// nothing.
void jsbg_refuse_internal(const char* binding, const char* instead);

// A null object where the native needs one: false, with a log line naming
// the binding and the argument (1 for the first; no line for a null
// binding, an overload that does not fit).
bool jsbg_not_null(const void* native, const char* binding, unsigned argument);

// What the engine or a driver takes as a size or a count: a size is finite
// and not negative (each dimension of a lark::Size), a count a whole number
// not below 0. A value outside its domain is false, with a log line naming
// the binding, the argument (1 for the first) and the domain (none for a
// null binding, an overload that does not fit); the binding then fails
// with its argument error. Hand-written bindings use the same checks.
// A count may have a bound of its own (`most`): what the engine makes that
// many of (the segments of a circle) would not fit memory past it.
enum class JSBDomain { kSize, kCount };
bool jsbg_in_domain(double value, JSBDomain domain, const char* binding, unsigned argument,
                    double most = -1.0);
bool jsbg_in_domain(const lark::Size& value, JSBDomain domain, const char* binding, unsigned argument);
template <class N>
std::enable_if_t<std::is_arithmetic_v<N> && !std::is_same_v<N, double>, bool> jsbg_in_domain(
    N value, JSBDomain domain, const char* binding, unsigned argument, double most = -1.0) {
    return jsbg_in_domain(static_cast<double>(value), domain, binding, argument, most);
}

// A path argument, read whole (as jsbg_from reads texts otherwise): false
// with a log line naming the binding and the argument when it holds a NUL,
// which would end the path early and name another file.
bool jsbg_path_from(JSContext* cx, JS::HandleValue v, std::string* out, const char* binding,
                    unsigned argument);

// A length the native reads from a text argument: not negative and at most
// the text's bytes (a null text holds none); false with a log line naming
// the binding and the argument otherwise.
bool jsbg_length_fits(double length, const char* text, const char* binding, unsigned argument);
template <class N>
std::enable_if_t<std::is_integral_v<N>, bool> jsbg_length_fits(N length, const char* text,
                                                               const char* binding, unsigned argument) {
    return jsbg_length_fits(static_cast<double>(length), text, binding, argument);
}

template <class E>
std::enable_if_t<std::is_enum_v<E>, bool> jsbg_from(JSContext* cx, JS::HandleValue v, E* out) {
    int number = 0;
    if (!jsbg_from(cx, v, &number)) {
        return false;
    }
    *out = static_cast<E>(number);
    return true;
}

// The numbers an enumeration declares (sorted, distinct). The natives
// switch over them or index tables with them, so a binding refuses any
// other number; a set of one-bit flags takes any combination of them.
struct JSBEnumValues {
    const char* name;
    const int* values;
    size_t count;
    bool flags;
};
// Whether the number is a value of the enumeration; false, with a log line
// naming the binding and the enumeration (none for a null binding), when not.
bool jsbg_enum_allows(const JSBEnumValues& values, int number, const char* binding);
template <class E>
std::enable_if_t<std::is_enum_v<E>, bool> jsbg_from_enum(JSContext* cx, JS::HandleValue v, E* out,
                                                         const JSBEnumValues& values, const char* binding) {
    int number = 0;
    if (!jsbg_from(cx, v, &number) || !jsbg_enum_allows(values, number, binding)) {
        return false;
    }
    *out = static_cast<E>(number);
    return true;
}

// An array of objects of the element class; any other element fails. The
// list grows as elements are read, never by the length the script claims.
template <class T>
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Vector<T*>* out) {
    JS::RootedObject array(cx);
    uint32_t length = 0;
    if (!jsbg_array_length(cx, v, &array, &length)) {
        return false;
    }
    lark::Vector<T*> result;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        T* item = nullptr;
        if (!JS_GetElement(cx, array, i, &element) || !jsbg_from(cx, element, &item) || item == nullptr) {
            return false;
        }
        result.pushBack(item);
    }
    *out = std::move(result);
    return true;
}

// --- native -> script --------------------------------------------------------------------

void jsbg_to(JSContext* cx, bool value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, int value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, unsigned int value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, long value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, unsigned long value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, long long value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, double value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const std::string& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const char* value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::Vec2& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::Vec3& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::Vec4& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::Quaternion& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::Size& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::Rect& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::Color3B& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::Color4B& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::Color4F& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::BlendFunc& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::AffineTransform& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::Mat4& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::Value& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::ValueVector& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::ValueMap& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const lark::ValueMapIntKey& value, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const std::vector<std::string>& value, JS::MutableHandleValue out);
// Smaller integers and floats widen to the overloads above.
inline void jsbg_to(JSContext* cx, signed char value, JS::MutableHandleValue out) {
    jsbg_to(cx, static_cast<int>(value), out);
}
inline void jsbg_to(JSContext* cx, unsigned char value, JS::MutableHandleValue out) {
    jsbg_to(cx, static_cast<int>(value), out);
}
inline void jsbg_to(JSContext* cx, short value, JS::MutableHandleValue out) {
    jsbg_to(cx, static_cast<int>(value), out);
}
inline void jsbg_to(JSContext* cx, unsigned short value, JS::MutableHandleValue out) {
    jsbg_to(cx, static_cast<int>(value), out);
}
inline void jsbg_to(JSContext* cx, float value, JS::MutableHandleValue out) {
    jsbg_to(cx, static_cast<double>(value), out);
}
template <class E>
std::enable_if_t<std::is_enum_v<E>> jsbg_to(JSContext* cx, E value, JS::MutableHandleValue out) {
    jsbg_to(cx, static_cast<int>(value), out);
}

// The script object of a Ref native (its dynamic class, else the declared
// one), or null.
inline void jsbg_to_ref(JSContext* cx, const lark::Ref* native, const char* typeName,
                        JS::MutableHandleValue out) {
    jsb_set_ref_result(cx, const_cast<lark::Ref*>(native), typeName, out);
}
// A native handed to the script with references of its own (made by a
// create the script must release): those count as the script's retains, so
// its `release` may give them back. Nothing for null or an unbound native.
void jsbg_credit_script_retains(const lark::Ref* native, unsigned references);
// The script object of a native not derived from Ref, or null. The class
// must announce its death (PlainNative), so that a script keeping the
// object past it is refused instead of reaching freed memory.
template <class T>
void jsbg_to_plain(JSContext* cx, const T* native, const char* typeName, JS::MutableHandleValue out) {
    static_assert(std::is_base_of_v<lark::PlainNative, T>,
                  "a plain class handed to scripts derives from lark::PlainNative");
    jsb_set_plain_result(cx, const_cast<lark::PlainNative*>(static_cast<const lark::PlainNative*>(native)),
                         typeName, out);
}
// Objects handed to script callbacks: the name of their static type.
std::string jsbg_type_name(const std::type_info& type);
template <class T>
std::enable_if_t<std::is_base_of_v<lark::Ref, std::remove_const_t<T>>> jsbg_to(JSContext* cx, T* native,
                                                                               JS::MutableHandleValue out) {
    static const std::string kTypeName = jsbg_type_name(typeid(T));
    jsbg_to_ref(cx, native, kTypeName.c_str(), out);
}

// An array of the elements' script objects.
template <class T>
void jsbg_to(JSContext* cx, const lark::Vector<T*>& list, JS::MutableHandleValue out) {
    JS::RootedObject array(cx, jsbg_new_array(cx, list.size()));
    out.setObjectOrNull(array);
    JS::RootedValue element(cx);
    uint32_t index = 0;
    for (T* item : list) {
        jsbg_to(cx, item, &element);
        if (array == nullptr || !JS_SetElement(cx, array, index++, element)) {
            return;
        }
    }
}

// An array of numbers or of the elements' script objects.
template <class T>
void jsbg_to(JSContext* cx, const std::vector<T>& list, JS::MutableHandleValue out) {
    JS::RootedObject array(cx, jsbg_new_array(cx, list.size()));
    out.setObjectOrNull(array);
    JS::RootedValue element(cx);
    uint32_t index = 0;
    for (const T& item : list) {
        jsbg_to(cx, item, &element);
        if (array == nullptr || !JS_SetElement(cx, array, index++, element)) {
            return;
        }
    }
}

// --- script functions as native callbacks --------------------------------------------------

// The wrapper's result as R; a failed call (reported by the host) gives R().
template <class R>
R jsbg_callback_result(JSContext* cx, bool called, JS::HandleValue result) {
    if constexpr (std::is_void_v<R>) {
        (void)cx;
        (void)called;
        (void)result;
    } else {
        R value{};
        if (called) {
            jsbg_from(cx, result, &value);
        }
        return value;
    }
}

// A script function (or null/undefined for an empty callback) as a
// std::function: each call enters the host's realm, converts the native
// arguments, calls the function with `owner` as `this` and converts its
// result back. The function stays linked to `owner` (the host's root for
// static functions) as long as the callback lives.
template <class R, class... A>
bool jsbg_from_function(JSContext* cx, JS::HandleValue v, JS::HandleObject owner,
                        std::function<R(A...)>* out) {
    std::shared_ptr<JSFunctionWrapper> function;
    if (!jsb_function_argument(cx, v, owner, &function)) {
        return false;
    }
    if (function == nullptr) {
        *out = nullptr;
        return true;
    }
    *out = [function](A... values) -> R {
        JSBHostRealm entered;
        if (!entered.ok()) {
            return jsbg_callback_result<R>(nullptr, false, JS::UndefinedHandleValue);
        }
        JSContext* context = entered.cx();
        JS::RootedValueArray<sizeof...(A) == 0 ? 1 : sizeof...(A)> argv(context);
        size_t index = 0;
        (jsbg_to(context, values, argv[index++]), ...);
        JS::RootedValue result(context);
        const bool called = function->invoke(JS::HandleValueArray::subarray(argv, 0, sizeof...(A)), &result);
        return jsbg_callback_result<R>(context, called, result);
    };
    return true;
}
