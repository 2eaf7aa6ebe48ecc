// Conversions between script values and the engine's values, used by every
// binding for its arguments and results.
//
// Script -> native: a bool (true on success) and an out argument, left
// alone on failure. A conversion that runs script (getters, valueOf,
// toString, a proxy's traps) fails when that script throws, leaving the
// error pending, or is stopped by the watchdog; it never goes on without
// what it could not read. Native -> script: the new value, null on failure. Only
// the conversions that say so raise a script error themselves; otherwise the
// calling binding reports "Error processing arguments". Records are plain
// objects with named fields ({x, y}, {width, height}, {r, g, b[, a]}, ...).
// 64-bit integers travel as decimal text. Main thread, in the host's realm.
//
// Every conversion that copies a list, a text or a buffer admits it through
// a JSConversionBudget first: a list longer than it admits, or more text or
// data than it admits, fails the conversion (logged) before anything is
// read or allocated for it.
//
// Anything that allocates may collect and move objects: the conversions
// hold what they read in rooted values, and typed-array data is reached
// through JSBArrayData, which re-reads the pointer when asked.
#pragma once

#include <jsapi.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/base/math/AffineTransform.h"
#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/OBB.h"
#include "lark/base/math/Quaternion.h"
#include "lark/base/math/Ray.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/base/math/Vec4.h"
#include "lark/scripting/js-bindings/manual/JSConversionBudget.h"

namespace lark {
class Acceleration;
struct FontDefinition;
struct Uniform;
}  // namespace lark

// --- numbers ------------------------------------------------------------------

// ToNumber and ToString of a value, except for a list longer than a
// conversion admits, which both would join for minutes first (see
// jsb_join_admitted), and for ToNumber a text longer than a conversion
// admits, which the engine would read through for seconds: each is refused
// at once (logged, with a script error raised). Every conversion goes
// through these.
bool jsb_to_number(JSContext* cx, JS::HandleValue v, double* out);
JSString* jsb_to_string(JSContext* cx, JS::HandleValue v);

bool jsval_to_int32(JSContext* cx, JS::HandleValue v, int32_t* ret);
bool jsval_to_int(JSContext* cx, JS::HandleValue v, int* ret);
bool jsval_to_uint32(JSContext* cx, JS::HandleValue v, uint32_t* ret);
bool jsval_to_unsigned32(JSContext* cx, JS::HandleValue v, uint32_t* ret);
bool jsval_to_int16(JSContext* cx, JS::HandleValue v, int16_t* ret);
bool jsval_to_uint16(JSContext* cx, JS::HandleValue v, uint16_t* ret);
bool jsval_to_ssize(JSContext* cx, JS::HandleValue v, ssize_t* ret);
bool jsval_to_long(JSContext* cx, JS::HandleValue v, long* ret);
bool jsval_to_long_long(JSContext* cx, JS::HandleValue v, long long* ret);

JS::Value int32_to_jsval(JSContext* cx, int32_t number);
JS::Value uint16_to_jsval(JSContext* cx, uint16_t number);
JS::Value uint32_to_jsval(JSContext* cx, uint32_t number);
JS::Value ssize_to_jsval(JSContext* cx, ssize_t number);
JS::Value long_to_jsval(JSContext* cx, long number);
JS::Value long_long_to_jsval(JSContext* cx, long long number);

// --- text ---------------------------------------------------------------------

// The UTF-8 text of a script string, admitted by the budget before it is
// made (lone surrogates become U+FFFD). False when the budget refuses it
// (logged) or the engine cannot make it (its error pending).
bool jsb_string_to_utf8(JSContext* cx, JSString* string, JSConversionBudget& budget, std::string* out);
// Whether the string holds half of a surrogate pair alone, which UTF-8 has
// no form for (the conversions above write U+FFFD in its place). False when
// the engine cannot read the string.
bool jsb_string_has_lone_surrogate(JSContext* cx, JSString* string, bool* lone);
// The same, up to its first NUL, as the engine's C strings read it.
bool jsb_string_to_c_text(JSContext* cx, JSString* string, JSConversionBudget& budget, std::string* out);

// One UTF-8 copy of a script string (anything else leaves it empty).
class JSUtf8String {
public:
    JSUtf8String() = default;
    JSUtf8String(JSContext* cx, JSString* string) { set(cx, string); }
    JSUtf8String(JSContext* cx, const JS::Value& value) { set(cx, value); }
    void set(JSContext* cx, JSString* string);
    void set(JSContext* cx, const JS::Value& value);
    // The text, or "" when empty.
    const char* get() const { return _text.c_str(); }
    // Whether the last string given was copied: false for one longer than a
    // conversion admits (logged) or one the engine could not copy.
    bool copied() const { return _copied; }

private:
    std::string _text;
    bool _copied = true;
};

// A text kept alive until the current autorelease pool drains.
class StringRef : public lark::Ref {
public:
    explicit StringRef(std::string text) : _text(std::move(text)) {}
    const std::string& getString() const { return _text; }

private:
    std::string _text;
};

// Null for a null text; (size_t)-1 means up to the terminating zero.
// Ill-formed UTF-8 gives null, never a string with invented characters.
JS::Value c_string_to_jsval(JSContext* cx, const char* text, size_t length = static_cast<size_t>(-1));
JS::Value std_string_to_jsval(JSContext* cx, const std::string& text);

// Property keys from engine text (a map's keys, a name a file or a script
// gave): the engine's Latin-1 calls (JS_SetProperty and the others taking a
// `const char*` name) would turn UTF-8 into other characters and stop at a
// NUL. These read the name as UTF-8, whole; ill-formed UTF-8 is read byte
// for byte as Latin-1, so no name is lost. tools/check-latin1-names.py
// refuses a Latin-1 call given anything but a fixed ASCII name.
bool jsb_utf8_to_id(JSContext* cx, const std::string& name, JS::MutableHandleId id);
bool jsb_get_utf8_property(JSContext* cx, JS::HandleObject object, const std::string& name,
                           JS::MutableHandleValue value);
bool jsb_set_utf8_property(JSContext* cx, JS::HandleObject object, const std::string& name,
                           JS::HandleValue value);
bool jsb_define_utf8_property(JSContext* cx, JS::HandleObject object, const std::string& name,
                              JS::HandleValue value, unsigned attributes);
// Strings as UTF-8 (lone surrogates become U+FFFD); numbers and booleans
// through ToString; null and undefined give ""; anything else fails.
bool jsval_to_std_string(JSContext* cx, JS::HandleValue v, std::string* ret);
// The same rules, keeping every character: a NUL inside the string stays
// in the text instead of ending it.
bool jsval_to_std_string_whole(JSContext* cx, JS::HandleValue v, std::string* ret);
// The same, admitted by the budget of a whole value (the texts of a list).
bool jsval_to_std_string_whole(JSContext* cx, JS::HandleValue v, JSConversionBudget& budget,
                               std::string* ret);
// ToString of anything; the text lives until the end of the frame.
bool jsval_to_charptr(JSContext* cx, JS::HandleValue v, const char** ret);
bool jsval_to_std_vector_string(JSContext* cx, JS::HandleValue v, std::vector<std::string>* ret);
JS::Value std_vector_string_to_jsval(JSContext* cx, const std::vector<std::string>& list);

// --- records ------------------------------------------------------------------
bool jsval_to_point(JSContext* cx, JS::HandleValue v, lark::Vec2* ret);
bool jsval_to_vec2(JSContext* cx, JS::HandleValue v, lark::Vec2* ret);
bool jsval_to_vec3(JSContext* cx, JS::HandleValue v, lark::Vec3* ret);
bool jsval_to_vec4(JSContext* cx, JS::HandleValue v, lark::Vec4* ret);
bool jsval_to_quaternion(JSContext* cx, JS::HandleValue v, lark::Quaternion* ret);
bool jsval_to_size(JSContext* cx, JS::HandleValue v, lark::Size* ret);
bool jsval_to_rect(JSContext* cx, JS::HandleValue v, lark::Rect* ret);
bool jsval_to_color3b(JSContext* cx, JS::HandleValue v, lark::Color3B* ret);
bool jsval_to_color4b(JSContext* cx, JS::HandleValue v, lark::Color4B* ret);
bool jsval_to_color4f(JSContext* cx, JS::HandleValue v, lark::Color4F* ret);
bool jsval_to_blend_func(JSContext* cx, JS::HandleValue v, lark::BlendFunc* ret);
bool jsval_to_affine_transform(JSContext* cx, JS::HandleValue v, lark::AffineTransform* ret);
bool jsval_to_acceleration(JSContext* cx, JS::HandleValue v, lark::Acceleration* ret);
bool jsval_to_ray(JSContext* cx, JS::HandleValue v, lark::Ray* ret);
bool jsval_to_obb(JSContext* cx, JS::HandleValue v, lark::OBB* ret);

JS::Value vec2_to_jsval(JSContext* cx, const lark::Vec2& v);
JS::Value point_to_jsval(JSContext* cx, const lark::Vec2& v);
JS::Value vec3_to_jsval(JSContext* cx, const lark::Vec3& v);
JS::Value vec4_to_jsval(JSContext* cx, const lark::Vec4& v);
JS::Value quaternion_to_jsval(JSContext* cx, const lark::Quaternion& q);
JS::Value size_to_jsval(JSContext* cx, const lark::Size& v);
JS::Value rect_to_jsval(JSContext* cx, const lark::Rect& v);
JS::Value color3b_to_jsval(JSContext* cx, const lark::Color3B& v);
JS::Value color4b_to_jsval(JSContext* cx, const lark::Color4B& v);
JS::Value color4f_to_jsval(JSContext* cx, const lark::Color4F& v);
JS::Value blend_func_to_jsval(JSContext* cx, const lark::BlendFunc& v);
JS::Value affine_transform_to_jsval(JSContext* cx, const lark::AffineTransform& v);
JS::Value acceleration_to_jsval(JSContext* cx, const lark::Acceleration& v);
// A shader uniform's description: {location, size, type, name}.
JS::Value uniform_to_jsval(JSContext* cx, const lark::Uniform& v);

// --- lists and matrices ----------------------------------------------------------
// Exactly 16 numbers, else "array length error: %d, was expecting 16" or
// "not supported type in matrix" as a script error.
bool jsval_to_matrix(JSContext* cx, JS::HandleValue v, lark::Mat4* ret);
JS::Value matrix_to_jsval(JSContext* cx, const lark::Mat4& v);
bool jsval_to_std_vector_int(JSContext* cx, JS::HandleValue v, std::vector<int>* ret);
bool jsval_to_std_vector_float(JSContext* cx, JS::HandleValue v, std::vector<float>* ret);
bool jsval_to_std_vector_vec2(JSContext* cx, JS::HandleValue v, std::vector<lark::Vec2>* ret);
bool jsval_to_point_array(JSContext* cx, JS::HandleValue v, std::unique_ptr<lark::Vec2[]>* points,
                          int* count);
bool jsval_to_std_map_string_string(JSContext* cx, JS::HandleValue v,
                                    std::map<std::string, std::string>* ret);

// --- typed arrays -----------------------------------------------------------------

// Element types of typed-array arguments.
enum class JSBArrayType { kInt8, kUint8, kInt16, kUint16, kInt32, kUint32, kFloat32 };

// The data of a typed array or of a plain array of numbers, for a native
// call. A typed array stays rooted here and data() reads its pointer anew
// on each call: take it right before the native call, after every other
// conversion (any of which may collect and move a small array's data). A
// plain array's elements are converted into a buffer owned by this object.
class JSBArrayData {
public:
    explicit JSBArrayData(JSContext* cx) : _array(cx) {}
    // Failures log the binding line and raise "Error converting value to
    // object", "TypedArray type different than expected type", "Unsupported
    // typedarray type" or "Object shall be a TypedArray or Sequence".
    bool init(JSContext* cx, JS::HandleValue v, JSBArrayType expected);
    // Any array-buffer view; count() is then its length in bytes. Fails with
    // "Error converting value to object" or "Not an ArrayBufferView object".
    bool initView(JSContext* cx, JS::HandleValue v);
    // Elements (bytes for a view); a detached buffer has none.
    uint32_t count() const;
    void* data();

private:
    JS::RootedObject _array;
    bool _isView = false;
    std::vector<uint8_t> _copy;
    uint32_t _count = 0;
};

// The bytes an ArrayBuffer holds, or those an ArrayBuffer view (typed array
// or data view) covers, copied; a detached buffer gives none. False, with
// nothing raised, for any other value and for more bytes than the budget
// admits (logged; the budget says it refused).
bool jsval_to_buffer_bytes(JSContext* cx, JS::HandleValue v, JSConversionBudget& budget,
                           std::vector<char>* bytes);

// --- the engine's variant ------------------------------------------------------------
// Lists and objects are copied with all they hold, but never one that holds
// itself or nests deeper than a property list can (JSNestedValueWalk.h):
// such a value fails the conversion (logged, no script error). So does one
// whose reading ran script (a getter, a proxy's trap) that threw (the error
// stays pending) or was stopped: the copy is whole or there is none.
// Undefined and null elements and values are left out.
bool jsval_to_value(JSContext* cx, JS::HandleValue v, lark::Value* ret);
bool jsval_to_value_vector(JSContext* cx, JS::HandleValue v, lark::ValueVector* ret);
bool jsval_to_value_map(JSContext* cx, JS::HandleValue v, lark::ValueMap* ret);
bool jsval_to_value_map_int_key(JSContext* cx, JS::HandleValue v, lark::ValueMapIntKey* ret);
bool jsvals_to_value_vector(JSContext* cx, const JS::HandleValueArray& args, lark::ValueVector* ret);
JS::Value value_to_jsval(JSContext* cx, const lark::Value& v);
JS::Value value_vector_to_jsval(JSContext* cx, const lark::ValueVector& v);
JS::Value value_map_to_jsval(JSContext* cx, const lark::ValueMap& v);
JS::Value value_map_int_key_to_jsval(JSContext* cx, const lark::ValueMapIntKey& v);

// The conversions of a value a game saves (the file writers): as above, but
// a value the copy would leave out or change (undefined or null, a function
// or another object no file holds, a text with a lone surrogate half) is not
// copied: `unsaveable` then says which and where, and the result is still
// true. False as above when the walk itself fails.
bool jsval_to_saved_value_map(JSContext* cx, JS::HandleValue v, lark::ValueMap* ret, std::string* unsaveable);
bool jsval_to_saved_value_vector(JSContext* cx, JS::HandleValue v, lark::ValueVector* ret,
                                 std::string* unsaveable);

// --- font definitions ----------------------------------------------------------------
bool jsval_to_FontDefinition(JSContext* cx, JS::HandleValue v, lark::FontDefinition* ret);
JS::Value font_definition_to_jsval(JSContext* cx, const lark::FontDefinition& v);
