/*
 * Shared runtime for bindings described by tables: it registers a module's classes and converts
 * values both ways. jsbg_register_module builds the prototypes in table order, so a base must come
 * before the classes derived from it. The jsbg_from overloads fill a native value and return false
 * on failure, and the jsbg_to overloads store a script value in the caller's handle. Between them
 * stand argument guards, which test a converted value and log a refusal only when given a binding
 * name. Most conversions forward to JSConversions, so the limits of each type are decided there.
 */
#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"

#include <cxxabi.h>
#include <js/Array.h>
#include <js/Conversions.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

// --- registration --------------------------------------------------------------------------

void jsbg_register_module(JSContext* cx, JS::HandleObject global, const char* nsName,
                          const JSBGeneratedClass* const* classes, int count,
                          const JSBNativeDefault* defaults, int defaultCount) {
    // Without the namespace nothing is registered, neither classes nor native defaults.
    JS::RootedObject ns(cx, jsb_get_or_create_namespace(cx, global, nsName));
    if (ns == nullptr) {
        lark::log("jsb: the namespace %s could not be made", nsName);
        return;
    }
    // The prototypes made so far, by class index; rooted across the
    // registrations, each of which may collect.
    JS::RootedObjectVector prototypes(cx);
    // Sized once up front, so each class can write its slot by index and slots not yet reached
    // read as null.
    if (!prototypes.resize(static_cast<size_t>(count))) {
        JS_ReportOutOfMemory(cx);
        return;
    }
    JS::RootedObject parent(cx);
    // Table order matters: the parent at index 1 is ready for the class at index 3, whereas an
    // index at or past the class's own gives no parent, as -1 does.
    for (int i = 0; i < count; ++i) {
        const JSBGeneratedClass& entry = *classes[i];
        JSBClassSpec spec;
        spec.name = entry.name;
        spec.typeName = entry.typeName;
        spec.isRef = entry.isRef;
        spec.constructor = entry.constructor;
        spec.methods = entry.methods;
        spec.statics = entry.statics;
        spec.extendable = entry.extendable;
        // A base outside this table is found by its registered name, so the module that owns it
        // has to be registered first. If it is absent, the class is still registered, without a
        // parent.
        if (entry.foreignParent != nullptr) {
            parent = jsb_registered_prototype(entry.foreignParent);
            if (parent == nullptr) {
                lark::log("jsb: %s.%s has no parent prototype: its base %s is not registered", nsName,
                          entry.name, entry.foreignParent);
            }
        } else {
            parent = entry.parent >= 0 && entry.parent < i ? prototypes[entry.parent].get() : nullptr;
        }
        // Kept under the class's own index, which is how later entries refer to their parent.
        prototypes[i].set(jsb_register_class(cx, ns, nsName, spec, parent));
    }
    // Defaults are handed over once the loop over the classes is done.
    ScriptingCore* host = ScriptingCore::getInstance();
    for (int i = 0; i < defaultCount; ++i) {
        host->setNativeDefault(defaults[i].method, defaults[i].native);
    }
}

// --- script -> native ------------------------------------------------------------------------

namespace {

bool toInt32(JSContext* cx, JS::HandleValue v, int32_t* out) {
    return jsval_to_int32(cx, v, out);
}

// For integer types narrower than 32 bits. There is no range test: the cast keeps the low bits, so
// 300 read into an unsigned char becomes 44.
template <class T>
bool narrowInt(JSContext* cx, JS::HandleValue v, T* out) {
    int32_t number = 0;
    if (!toInt32(cx, v, &number)) {
        return false;
    }
    *out = static_cast<T>(number);
    return true;
}

}  // namespace

// Only finds the array and admits its length. The budget lives for this call alone and is not
// carried over to the elements.
bool jsbg_array_length(JSContext* cx, JS::HandleValue v, JS::MutableHandleObject array, uint32_t* length) {
    JSConversionBudget budget;
    return jsb_admitted_array(cx, v, budget, array, length);
}

// The array has its full length but no elements until the caller sets them. It is returned as a
// raw pointer, so the caller must root it before anything that can collect.
JSObject* jsbg_new_array(JSContext* cx, size_t length) {
    return JS::NewArrayObject(cx, length);
}

void jsbg_clear_pending(JSContext* cx) {
    JS_ClearPendingException(cx);
}

// Cannot fail, as every script value has a truth value: 0, NaN, "", null and undefined are false,
// while the text "false" and an empty object are true.
bool jsbg_from(JSContext*, JS::HandleValue v, bool* out) {
    *out = JS::ToBoolean(v);
    return true;
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, signed char* out) {
    return narrowInt(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, unsigned char* out) {
    return narrowInt(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, short* out) {
    return jsval_to_int16(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, unsigned short* out) {
    return jsval_to_uint16(cx, v, out);
}
// Has a name of its own, as jsbg_double_from does, so passing an int pointer to the overloads
// defined here does not select it.
bool jsbg_int_from(JSContext* cx, JS::HandleValue v, int* out) {
    return jsval_to_int32(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, unsigned int* out) {
    return jsval_to_uint32(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, long* out) {
    return jsval_to_long(cx, v, out);
}
// Sizes and counts: never negative, at most 32 bits from script.
bool jsbg_from(JSContext* cx, JS::HandleValue v, unsigned long* out) {
    uint32_t number = 0;
    if (!jsval_to_unsigned32(cx, v, &number)) {
        return false;
    }
    *out = number;
    return true;
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, long long* out) {
    return jsval_to_long_long(cx, v, out);
}
bool jsbg_double_from(JSContext* cx, JS::HandleValue v, double* out) {
    return jsb_to_number(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, std::string* out) {
    return jsval_to_std_string(cx, v, out);
}
// Stores a pointer, not a copy of the text. How long it stays valid is decided by
// jsval_to_charptr, so do not keep it on the strength of this call.
bool jsbg_from(JSContext* cx, JS::HandleValue v, const char** out) {
    return jsval_to_charptr(cx, v, out);
}
// From here to the string map, the type of `out` selects the converter at compile time. A further
// native type needs its own overload, or binding code that passes it will not compile.
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Vec2* out) {
    return jsval_to_vec2(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Vec3* out) {
    return jsval_to_vec3(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Vec4* out) {
    return jsval_to_vec4(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Quaternion* out) {
    return jsval_to_quaternion(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Size* out) {
    return jsval_to_size(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Rect* out) {
    return jsval_to_rect(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Color3B* out) {
    return jsval_to_color3b(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Color4B* out) {
    return jsval_to_color4b(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Color4F* out) {
    return jsval_to_color4f(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::BlendFunc* out) {
    return jsval_to_blend_func(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::AffineTransform* out) {
    return jsval_to_affine_transform(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Mat4* out) {
    return jsval_to_matrix(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::Value* out) {
    return jsval_to_value(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::ValueVector* out) {
    return jsval_to_value_vector(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::ValueMap* out) {
    return jsval_to_value_map(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::ValueMapIntKey* out) {
    return jsval_to_value_map_int_key(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, std::vector<std::string>* out) {
    return jsval_to_std_vector_string(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, std::vector<int>* out) {
    return jsval_to_std_vector_int(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, std::vector<float>* out) {
    return jsval_to_std_vector_float(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, std::vector<lark::Vec2>* out) {
    return jsval_to_std_vector_vec2(cx, v, out);
}
bool jsbg_from(JSContext* cx, JS::HandleValue v, std::map<std::string, std::string>* out) {
    return jsval_to_std_map_string_string(cx, v, out);
}

// Adds to the count kept on the script proxy of this native, and leaves the native's own reference
// count alone. A null native, or one without a proxy, changes nothing. The const_cast only serves
// the lookup, which takes a non-const pointer.
void jsbg_credit_script_retains(const lark::Ref* native, unsigned references) {
    JSNativeProxy* proxy =
        native != nullptr ? jsb_find_proxy_by_native(const_cast<lark::Ref*>(native)) : nullptr;
    if (proxy != nullptr) {
        proxy->scriptRetains += references;
    }
}

// Only writes the log line; leaving the native call out is up to the caller.
void jsbg_refuse_internal(const char* binding, const char* instead) {
    lark::log("%s: refused from script: the engine sets it itself (%s)", binding, instead);
}

// A null `binding` makes this a silent test, a convention the guards below share. The answer is
// the same with or without the log line.
bool jsbg_not_null(const void* native, const char* binding, unsigned argument) {
    if (native != nullptr) {
        return true;
    }
    if (binding != nullptr) {
        lark::log("%s: argument %u must be an object, not null", binding, argument);
    }
    return false;
}

// A size may have a fraction and a count may not: 2.5 passes as a size and fails as a count.
// `most` limits counts only, and a negative one means no limit; with most 10, 10 passes and 11
// does not. NaN fails either way.
bool jsbg_in_domain(double value, JSBDomain domain, const char* binding, unsigned argument, double most) {
    const bool inside = domain == JSBDomain::kSize
                            ? std::isfinite(value) && value >= 0.0
                            : value >= 0.0 && value == std::floor(value) && (most < 0.0 || value <= most);
    if (!inside && binding != nullptr) {
        if (most >= 0.0) {
            lark::log("%s: argument %u must be a count from 0 to %g, not %g", binding, argument, most, value);
        } else {
            lark::log("%s: argument %u must be %s, not %g", binding, argument,
                      domain == JSBDomain::kSize ? "a size (finite, not negative)" : "a count (not negative)",
                      value);
        }
    }
    return inside;
}

// Both sides are tested silently, by passing no binding, so that one log line can show the pair. A
// size of 100 x -1 gives a single line naming both numbers.
bool jsbg_in_domain(const lark::Size& value, JSBDomain domain, const char* binding, unsigned argument) {
    const bool inside = jsbg_in_domain(value.width, domain, nullptr, argument) &&
                        jsbg_in_domain(value.height, domain, nullptr, argument);
    if (!inside && binding != nullptr) {
        lark::log("%s: argument %u must be a size (finite, not negative), not %g x %g", binding, argument,
                  static_cast<double>(value.width), static_cast<double>(value.height));
    }
    return inside;
}

// Works on a local text and moves it out at the end, so a refused path leaves `*out` as it was.
// This differs from jsb_file_path_argument, which hands back the text even when it holds a NUL.
bool jsbg_path_from(JSContext* cx, JS::HandleValue v, std::string* out, const char* binding,
                    unsigned argument) {
    std::string path;
    if (!jsval_to_std_string_whole(cx, v, &path)) {
        return false;
    }
    if (path.find('\0') != std::string::npos) {
        if (binding != nullptr) {
            lark::log(
                "%s: argument %u is a path holding a NUL character, which would name another file (%s); "
                "refused",
                binding, argument, lark::printableName(path).c_str());
        }
        // Looks the same to the caller as a value that is no text; the log line is what tells the
        // two apart.
        return false;
    }
    *out = std::move(path);
    return true;
}

// Compares against bytes up to the first NUL, not characters: a text of five letters, one of them
// stored in two bytes, allows a length of 6 but not 7. A null text counts as 0 bytes, so only
// length 0 fits. NaN fails both comparisons.
bool jsbg_length_fits(double length, const char* text, const char* binding, unsigned argument) {
    const double bytes = text != nullptr ? static_cast<double>(std::strlen(text)) : 0.0;
    const bool fits = length >= 0.0 && length <= bytes;
    if (!fits && binding != nullptr) {
        lark::log("%s: argument %u must be a length of at most the %g bytes of its text, not %g", binding,
                  argument, bytes, length);
    }
    return fits;
}

bool jsbg_enum_allows(const JSBEnumValues& values, int number, const char* binding) {
    if (values.flags) {
        // Flags are allowed when they use no bit outside the declared ones. With 1, 2 and 4
        // declared, `all` is 7, so 5 passes and 8 does not. 0 always passes, even if it is not
        // declared.
        int all = 0;
        for (size_t i = 0; i < values.count; ++i) {
            all |= values.values[i];
        }
        if ((number & ~all) == 0) {
            return true;
        }
    } else if (std::binary_search(values.values, values.values + values.count, number)) {
        return true;
    }
    if (binding != nullptr) {
        // The list of declared values is put together only for a refusal that is logged.
        std::string declared;
        for (size_t i = 0; i < values.count; ++i) {
            declared += (i == 0 ? "" : ", ") + std::to_string(values.values[i]);
        }
        lark::log("%s: %d is not a value of %s (%s%s)", binding, number, values.name,
                  values.flags ? "a combination of " : "", declared.c_str());
    }
    return false;
}

// A null result has two meanings, so callers must read `*ok`: null or undefined from script is a
// valid "no object", while a number, a text or an object without a live native leaves it false.
lark::Ref* jsbg_ref_of(JSContext*, JS::HandleValue v, bool* ok) {
    *ok = false;
    if (v.isNullOrUndefined()) {
        *ok = true;
        return nullptr;
    }
    if (!v.isObject()) {
        return nullptr;
    }
    // Only an object that stands for a live native qualifies.
    lark::Ref* native = jsb_ref_native_of(&v.toObject());
    *ok = native != nullptr;
    return native;
}

// --- native -> script ----------------------------------------------------------------------

void jsbg_to(JSContext*, bool value, JS::MutableHandleValue out) {
    out.setBoolean(value);
}
// The result goes into the caller's rooted handle, so it stays reachable if a later conversion
// collects.
void jsbg_to(JSContext* cx, int value, JS::MutableHandleValue out) {
    out.set(int32_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, unsigned int value, JS::MutableHandleValue out) {
    out.set(uint32_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, long value, JS::MutableHandleValue out) {
    out.set(long_to_jsval(cx, value));
}
// Sizes and counts as numbers (exact up to 2^53).
void jsbg_to(JSContext*, unsigned long value, JS::MutableHandleValue out) {
    out.setNumber(static_cast<double>(value));
}
void jsbg_to(JSContext* cx, long long value, JS::MutableHandleValue out) {
    out.set(long_long_to_jsval(cx, value));
}
void jsbg_to(JSContext*, double value, JS::MutableHandleValue out) {
    // Stored as a double even when it is whole, whereas setNumber above switches to an integer
    // where one fits. Script sees the same number.
    out.setDouble(value);
}
void jsbg_to(JSContext* cx, const std::string& value, JS::MutableHandleValue out) {
    out.set(std_string_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const char* value, JS::MutableHandleValue out) {
    out.set(c_string_to_jsval(cx, value));
}
// The overloads from here on store whatever their converter returns. They return void, so a caller
// gets no success flag and can only inspect `out`.
void jsbg_to(JSContext* cx, const lark::Vec2& value, JS::MutableHandleValue out) {
    out.set(vec2_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::Vec3& value, JS::MutableHandleValue out) {
    out.set(vec3_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::Vec4& value, JS::MutableHandleValue out) {
    out.set(vec4_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::Quaternion& value, JS::MutableHandleValue out) {
    out.set(quaternion_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::Size& value, JS::MutableHandleValue out) {
    out.set(size_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::Rect& value, JS::MutableHandleValue out) {
    out.set(rect_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::Color3B& value, JS::MutableHandleValue out) {
    out.set(color3b_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::Color4B& value, JS::MutableHandleValue out) {
    out.set(color4b_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::Color4F& value, JS::MutableHandleValue out) {
    out.set(color4f_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::BlendFunc& value, JS::MutableHandleValue out) {
    out.set(blend_func_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::AffineTransform& value, JS::MutableHandleValue out) {
    out.set(affine_transform_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::Mat4& value, JS::MutableHandleValue out) {
    out.set(matrix_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::Value& value, JS::MutableHandleValue out) {
    out.set(value_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::ValueVector& value, JS::MutableHandleValue out) {
    out.set(value_vector_to_jsval(cx, value));
}
// Uses the converter that createDictionaryWithContentsOfFile answers with, so a change there shows
// in both places.
void jsbg_to(JSContext* cx, const lark::ValueMap& value, JS::MutableHandleValue out) {
    out.set(value_map_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const lark::ValueMapIntKey& value, JS::MutableHandleValue out) {
    out.set(value_map_int_key_to_jsval(cx, value));
}
void jsbg_to(JSContext* cx, const std::vector<std::string>& value, JS::MutableHandleValue out) {
    out.set(std_vector_string_to_jsval(cx, value));
}

// Turns a type's mangled name into a readable one, for example N4lark4Vec2E into lark::Vec2. If
// that fails, the mangled name is returned instead.
std::string jsbg_type_name(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    // The demangler allocates its result with malloc and leaves it to the caller. It is freed
    // after the copy into `name`, and freeing null after a failure does nothing.
    std::free(demangled);
    return name;
}
