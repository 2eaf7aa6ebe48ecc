// The engine's math and colour records as plain script objects, and lists
// and matrices as arrays.
//
// A reader checks for an object, reads every key first (rooted), then
// converts them in order with ToNumber; a writer defines each field in
// order and gives null at the first failure.
#include <js/Array.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "lark/base/EventAcceleration.h"
#include "lark/renderer/GLProgram.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

// Enumerable, so loops over the keys and JSON.stringify see the fields; permanent, so scripts
// can't delete them. They can still assign to them.
constexpr unsigned kRecordAttributes = JSPROP_ENUMERATE | JSPROP_PERMANENT;
// Sizes the rooted array in readNumbers. The longest key list passed to it has six names, and a
// list longer than this is refused.
constexpr std::size_t kMaxKeys = 8;

// The keys of an object, read first and then converted with ToNumber.
bool readNumbers(JSContext* cx, JS::HandleValue v, std::initializer_list<const char*> keys, double* out) {
    if (!v.isObject() || keys.size() > kMaxKeys) {
        return false;
    }
    JS::RootedObject object(cx, &v.toObject());
    // Rooted because a getter, or a valueOf during the conversion, can run script and start a
    // collection while earlier values are still needed.
    JS::RootedValueArray<kMaxKeys> values(cx);
    std::size_t index = 0;
    for (const char* key : keys) {
        // A missing key is no failure: it reads as undefined, which converts to NaN. Whether NaN
        // is acceptable is left to each caller.
        if (!JS_GetProperty(cx, object, key, values[index])) {
            return false;
        }
        ++index;
    }
    // Starts only after all the reads, so a valueOf that changes the object can't alter a field
    // still waiting to be converted. On failure `out` may be partly filled, and the callers then
    // discard it.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!jsb_to_number(cx, values[i], &out[i])) {
            return false;
        }
    }
    return true;
}

bool anyNaN(const double* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (std::isnan(values[i])) {
            return true;
        }
    }
    return false;
}

// Wraps instead of clamping: 300 gives 44, 256 gives 0 and -1 gives 255. Fractions are dropped,
// and NaN and the infinities give 0.
uint8_t lowByte(double value) {
    return static_cast<uint8_t>(static_cast<uint32_t>(JS::ToInt32(value)) & 0xFFu);
}

// A new plain object with the numbers under the keys.
JS::Value makeRecord(JSContext* cx, std::initializer_list<const char*> keys,
                     std::initializer_list<double> values) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (object == nullptr) {
        return JS::NullValue();
    }
    JS::RootedValue field(cx);
    // Keys and numbers pair up by position, and the iterator is not held against the end of its
    // list, so a caller must pass at least as many numbers as keys.
    auto value = values.begin();
    for (const char* key : keys) {
        field.setNumber(*value++);
        // Defined rather than assigned, so a setter that a script put on Object.prototype does not
        // run.
        if (!JS_DefineProperty(cx, object, key, field, kRecordAttributes)) {
            return JS::NullValue();
        }
    }
    return JS::ObjectValue(*object);
}

// Only real arrays pass; typed arrays and objects that merely have a length are refused.
bool arrayOf(JSContext* cx, JS::HandleValue v, JS::MutableHandleObject array, uint32_t* length) {
    bool isArray = false;
    if (!v.isObject() || !JS::IsArrayObject(cx, v, &isArray) || !isArray) {
        return false;
    }
    array.set(&v.toObject());
    return JS::GetArrayLength(cx, array, length);
}

}  // namespace

// NaN is let through, unlike in jsval_to_vec2: {x: 5} succeeds and gives (5, NaN). As in the other
// record readers that build a fresh value, `ret` is written only once every field has converted.
bool jsval_to_point(JSContext* cx, JS::HandleValue v, lark::Vec2* ret) {
    double n[2];
    if (!readNumbers(cx, v, {"x", "y"}, n)) {
        return false;
    }
    *ret = lark::Vec2(static_cast<float>(n[0]), static_cast<float>(n[1]));
    return true;
}

// A missing or non-numeric field fails the conversion: {x: 5} is refused, because y becomes NaN.
// That refusal raises no script error, so a false result does not imply a pending one.
bool jsval_to_vec2(JSContext* cx, JS::HandleValue v, lark::Vec2* ret) {
    double n[2];
    if (!readNumbers(cx, v, {"x", "y"}, n) || anyNaN(n, 2)) {
        return false;
    }
    *ret = lark::Vec2(static_cast<float>(n[0]), static_cast<float>(n[1]));
    return true;
}

// Fields go through ToNumber, so the text "3" is accepted as 3. Infinity passes, since only NaN is
// refused.
bool jsval_to_vec3(JSContext* cx, JS::HandleValue v, lark::Vec3* ret) {
    double n[3];
    if (!readNumbers(cx, v, {"x", "y", "z"}, n) || anyNaN(n, 3)) {
        return false;
    }
    *ret = lark::Vec3(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]));
    return true;
}

bool jsval_to_vec4(JSContext* cx, JS::HandleValue v, lark::Vec4* ret) {
    double n[4];
    if (!readNumbers(cx, v, {"x", "y", "z", "w"}, n) || anyNaN(n, 4)) {
        return false;
    }
    *ret = lark::Vec4(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                      static_cast<float>(n[3]));
    return true;
}

// The four numbers are taken as they are; no unit length is checked or enforced here.
bool jsval_to_quaternion(JSContext* cx, JS::HandleValue v, lark::Quaternion* ret) {
    double n[4];
    if (!readNumbers(cx, v, {"x", "y", "z", "w"}, n) || anyNaN(n, 4)) {
        return false;
    }
    *ret = lark::Quaternion(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                            static_cast<float>(n[3]));
    return true;
}

bool jsval_to_size(JSContext* cx, JS::HandleValue v, lark::Size* ret) {
    double n[2];
    if (!readNumbers(cx, v, {"width", "height"}, n)) {
        return false;
    }
    *ret = lark::Size(static_cast<float>(n[0]), static_cast<float>(n[1]));
    return true;
}

// The script's record is flat, with no nested origin and size, and rect_to_jsval writes the same
// shape. A missing field becomes NaN and is not refused, as in jsval_to_size.
bool jsval_to_rect(JSContext* cx, JS::HandleValue v, lark::Rect* ret) {
    double n[4];
    if (!readNumbers(cx, v, {"x", "y", "width", "height"}, n)) {
        return false;
    }
    *ret = lark::Rect(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                      static_cast<float>(n[3]));
    return true;
}

// Channels wrap to a byte, and a missing one counts as 0: {r: 300} gives (44, 0, 0).
bool jsval_to_color3b(JSContext* cx, JS::HandleValue v, lark::Color3B* ret) {
    double n[3];
    if (!readNumbers(cx, v, {"r", "g", "b"}, n)) {
        return false;
    }
    *ret = lark::Color3B(lowByte(n[0]), lowByte(n[1]), lowByte(n[2]));
    return true;
}

bool jsval_to_color4b(JSContext* cx, JS::HandleValue v, lark::Color4B* ret) {
    double n[4];
    if (!readNumbers(cx, v, {"r", "g", "b", "a"}, n)) {
        return false;
    }
    *ret = lark::Color4B(lowByte(n[0]), lowByte(n[1]), lowByte(n[2]), lowByte(n[3]));
    return true;
}

// Script channels run from 0 to 255 and the engine's from 0 to 1: 255 gives 1 and 51 gives 0.2.
// Nothing is clamped, so 510 gives 2, and a missing channel gives NaN.
bool jsval_to_color4f(JSContext* cx, JS::HandleValue v, lark::Color4F* ret) {
    double n[4];
    if (!readNumbers(cx, v, {"r", "g", "b", "a"}, n)) {
        return false;
    }
    *ret = lark::Color4F(static_cast<float>(n[0]) / 255.0f, static_cast<float>(n[1]) / 255.0f,
                         static_cast<float>(n[2]) / 255.0f, static_cast<float>(n[3]) / 255.0f);
    return true;
}

// ToUint32 turns a missing field, read as NaN, into 0, and drops fractions.
bool jsval_to_blend_func(JSContext* cx, JS::HandleValue v, lark::BlendFunc* ret) {
    double n[2];
    if (!readNumbers(cx, v, {"src", "dst"}, n)) {
        return false;
    }
    ret->src = JS::ToUint32(n[0]);
    ret->dst = JS::ToUint32(n[1]);
    return true;
}

bool jsval_to_affine_transform(JSContext* cx, JS::HandleValue v, lark::AffineTransform* ret) {
    double n[6];
    if (!readNumbers(cx, v, {"a", "b", "c", "d", "tx", "ty"}, n)) {
        return false;
    }
    *ret = lark::makeAffineTransform(static_cast<float>(n[0]), static_cast<float>(n[1]),
                                     static_cast<float>(n[2]), static_cast<float>(n[3]),
                                     static_cast<float>(n[4]), static_cast<float>(n[5]));
    return true;
}

bool jsval_to_acceleration(JSContext* cx, JS::HandleValue v, lark::Acceleration* ret) {
    double n[4];
    if (!readNumbers(cx, v, {"x", "y", "z", "timestamp"}, n)) {
        return false;
    }
    ret->x = n[0];
    ret->y = n[1];
    ret->z = n[2];
    ret->timestamp = n[3];
    return true;
}

// Both members are read before either is converted, and each must be a full vec3. A missing
// direction reads as undefined, which is no object, and so fails.
bool jsval_to_ray(JSContext* cx, JS::HandleValue v, lark::Ray* ret) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject object(cx, &v.toObject());
    JS::RootedValue origin(cx);
    JS::RootedValue direction(cx);
    lark::Vec3 from;
    lark::Vec3 towards;
    if (!JS_GetProperty(cx, object, "origin", &origin) ||
        !JS_GetProperty(cx, object, "direction", &direction) || !jsval_to_vec3(cx, origin, &from) ||
        !jsval_to_vec3(cx, direction, &towards)) {
        return false;
    }
    *ret = lark::Ray(from, towards);
    return true;
}

bool jsval_to_obb(JSContext* cx, JS::HandleValue v, lark::OBB* ret) {
    if (!v.isObject()) {
        return false;
    }
    // Paired by index with the member pointers below: an entry added, removed or moved in one list
    // needs the same change in the other, and in the count of 8.
    static const char* const kKeys[] = {"center",  "xAxis",   "yAxis",   "zAxis",
                                        "extents", "extentX", "extentY", "extentZ"};
    lark::Vec3 lark::OBB::*const fields[] = {&lark::OBB::center,  &lark::OBB::xAxis,   &lark::OBB::yAxis,
                                             &lark::OBB::zAxis,   &lark::OBB::extents, &lark::OBB::extentX,
                                             &lark::OBB::extentY, &lark::OBB::extentZ};
    JS::RootedObject object(cx, &v.toObject());
    JS::RootedValueArray<8> values(cx);
    for (std::size_t i = 0; i < 8; ++i) {
        if (!JS_GetProperty(cx, object, kKeys[i], values[i])) {
            return false;
        }
    }
    // Filled apart from `ret`, so a bad vector midway leaves the caller's box unchanged. The axes,
    // extents and extent vectors are each taken from the script; none is computed from the others,
    // so the script has to keep them consistent.
    lark::OBB box;
    for (std::size_t i = 0; i < 8; ++i) {
        if (!jsval_to_vec3(cx, values[i], &(box.*fields[i]))) {
            return false;
        }
    }
    *ret = box;
    return true;
}

// Floats widen to doubles, so scripts see the single-precision value: 0.1f reads as
// 0.10000000149011612.
JS::Value vec2_to_jsval(JSContext* cx, const lark::Vec2& v) {
    return makeRecord(cx, {"x", "y"}, {v.x, v.y});
}

JS::Value point_to_jsval(JSContext* cx, const lark::Vec2& v) {
    return vec2_to_jsval(cx, v);
}

JS::Value vec3_to_jsval(JSContext* cx, const lark::Vec3& v) {
    return makeRecord(cx, {"x", "y", "z"}, {v.x, v.y, v.z});
}

JS::Value vec4_to_jsval(JSContext* cx, const lark::Vec4& v) {
    return makeRecord(cx, {"x", "y", "z", "w"}, {v.x, v.y, v.z, v.w});
}

JS::Value quaternion_to_jsval(JSContext* cx, const lark::Quaternion& q) {
    return makeRecord(cx, {"x", "y", "z", "w"}, {q.x, q.y, q.z, q.w});
}

JS::Value size_to_jsval(JSContext* cx, const lark::Size& v) {
    return makeRecord(cx, {"width", "height"}, {v.width, v.height});
}

JS::Value rect_to_jsval(JSContext* cx, const lark::Rect& v) {
    return makeRecord(cx, {"x", "y", "width", "height"},
                      {v.origin.x, v.origin.y, v.size.width, v.size.height});
}

JS::Value color3b_to_jsval(JSContext* cx, const lark::Color3B& v) {
    return makeRecord(cx, {"r", "g", "b"},
                      {static_cast<double>(v.r), static_cast<double>(v.g), static_cast<double>(v.b)});
}

JS::Value color4b_to_jsval(JSContext* cx, const lark::Color4B& v) {
    return makeRecord(cx, {"r", "g", "b", "a"},
                      {static_cast<double>(v.r), static_cast<double>(v.g), static_cast<double>(v.b),
                       static_cast<double>(v.a)});
}

// Back to the 0 to 255 scale, cut toward zero instead of rounded: 0.5 makes 127.5 and gives 127,
// which jsval_to_color4f reads back as about 0.498. Channels above 1 give numbers above 255.
JS::Value color4f_to_jsval(JSContext* cx, const lark::Color4F& v) {
    auto channel = [](float c) { return static_cast<double>(static_cast<int32_t>(c * 255.0f)); };
    return makeRecord(cx, {"r", "g", "b", "a"}, {channel(v.r), channel(v.g), channel(v.b), channel(v.a)});
}

JS::Value blend_func_to_jsval(JSContext* cx, const lark::BlendFunc& v) {
    return makeRecord(cx, {"src", "dst"}, {static_cast<double>(v.src), static_cast<double>(v.dst)});
}

JS::Value affine_transform_to_jsval(JSContext* cx, const lark::AffineTransform& v) {
    return makeRecord(cx, {"a", "b", "c", "d", "tx", "ty"}, {v.a, v.b, v.c, v.d, v.tx, v.ty});
}

JS::Value acceleration_to_jsval(JSContext* cx, const lark::Acceleration& v) {
    return makeRecord(cx, {"x", "y", "z", "timestamp"}, {v.x, v.y, v.z, v.timestamp});
}

// makeRecord takes only numbers, so the name is defined afterwards and comes last in the key
// order.
JS::Value uniform_to_jsval(JSContext* cx, const lark::Uniform& v) {
    JS::RootedValue record(cx, makeRecord(cx, {"location", "size", "type"},
                                          {static_cast<double>(v.location), static_cast<double>(v.size),
                                           static_cast<double>(v.type)}));
    // Must be tested before toObject below, since null marks a record that could not be made.
    if (record.isNull()) {
        return JS::NullValue();
    }
    JS::RootedObject object(cx, &record.toObject());
    JS::RootedValue name(cx, std_string_to_jsval(cx, v.name));
    if (name.isNull() || !JS_DefineProperty(cx, object, "name", name, kRecordAttributes)) {
        return JS::NullValue();
    }
    return record;
}

// --- lists and matrices ---------------------------------------------------------

bool jsval_to_matrix(JSContext* cx, JS::HandleValue v, lark::Mat4* ret) {
    JS::RootedObject array(cx);
    uint32_t length = 0;
    if (!arrayOf(cx, v, &array, &length)) {
        return false;
    }
    // Unlike the record readers, this one raises its own script error for a wrong length or
    // element type. A value that is not an array fails without one from here.
    if (length != 16) {
        JS_ReportErrorUTF8(cx, "array length error: %u, was expecting 16", length);
        return false;
    }
    // A working copy, so a bad element midway leaves `ret` as it was.
    lark::Mat4 matrix = *ret;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < 16; ++i) {
        if (!JS_GetElement(cx, array, i, &element)) {
            return false;
        }
        // No ToNumber here: the text "1" is refused, and so is a hole that reads as undefined. NaN
        // is a number and passes.
        if (!element.isNumber()) {
            JS_ReportErrorUTF8(cx, "not supported type in matrix");
            return false;
        }
        // Element i goes to m[i] with no transposing, so scripts use the engine's own storage
        // order; matrix_to_jsval writes it back the same way.
        matrix.m[i] = static_cast<float>(element.toNumber());
    }
    *ret = matrix;
    return true;
}

JS::Value matrix_to_jsval(JSContext* cx, const lark::Mat4& v) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 16));
    if (array == nullptr) {
        return JS::NullValue();
    }
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < 16; ++i) {
        element.setNumber(v.m[i]);
        if (!JS_SetElement(cx, array, i, element)) {
            return JS::NullValue();
        }
    }
    return JS::ObjectValue(*array);
}

namespace {

// Every element must be a number. The list grows as elements are read,
// never by the length the script claims.
template <typename T, typename Convert>
bool numberList(JSContext* cx, JS::HandleValue v, std::vector<T>* ret, Convert convert) {
    // Elements are appended to `ret` as they are read, and nothing clears it first. What it held
    // before stays in front, and after a failure the elements already read remain, so callers
    // should start with an empty list and drop it on false.
    JSConversionBudget budget;
    return jsb_for_each_element(cx, v, budget, [&](JS::HandleValue element) {
        if (!element.isNumber()) {
            JS_ReportErrorUTF8(cx, "not supported type in array");
            return false;
        }
        ret->push_back(convert(element.toNumber()));
        return true;
    });
}

}  // namespace

// NaN becomes 0 here, where jsval_to_int32 refuses it. Other numbers are truncated and held within
// the range: 2.9 gives 2 and 3000000000 gives INT32_MAX.
bool jsval_to_std_vector_int(JSContext* cx, JS::HandleValue v, std::vector<int>* ret) {
    return numberList(cx, v, ret, [](double number) {
        if (std::isnan(number)) {
            return 0;
        }
        // The bounds are tested on the double, because casting one outside the range of int is
        // undefined.
        const double truncated = std::trunc(number);
        return truncated < -2147483648.0
                   ? INT32_MIN
                   : (truncated > 2147483647.0 ? INT32_MAX : static_cast<int>(truncated));
    });
}

bool jsval_to_std_vector_float(JSContext* cx, JS::HandleValue v, std::vector<float>* ret) {
    return numberList(cx, v, ret, [](double number) { return static_cast<float>(number); });
}

bool jsval_to_std_vector_vec2(JSContext* cx, JS::HandleValue v, std::vector<lark::Vec2>* ret) {
    // A bad element does not stop the walk but makes the final result false. Its slot is filled
    // with (0, 0), so later points keep their index: [{x: 1, y: 2}, 5, {x: 3, y: 4}] adds (1, 2),
    // (0, 0) and (3, 4), and still returns false.
    bool allConverted = true;
    JSConversionBudget budget;
    const bool walked = jsb_for_each_element(cx, v, budget, [&](JS::HandleValue element) {
        lark::Vec2 point;
        if (!jsval_to_vec2(cx, element, &point)) {
            // Script the element ran failed: the rest is not read.
            if (jsb_conversion_script_failed(cx)) {
                return false;
            }
            allConverted = false;
            point = lark::Vec2(0.0f, 0.0f);
        }
        ret->push_back(point);
        return true;
    });
    return walked && allConverted;
}

bool jsval_to_point_array(JSContext* cx, JS::HandleValue v, std::unique_ptr<lark::Vec2[]>* points,
                          int* count) {
    JSConversionBudget budget;
    // Collected in a vector first, since the array is sized by the elements read. `points` and
    // `count` are written only after everything has succeeded.
    std::vector<lark::Vec2> read;
    const bool walked = jsb_for_each_element(cx, v, budget, [&](JS::HandleValue element) {
        lark::Vec2 point;
        // The first bad element ends the walk, unlike in jsval_to_std_vector_vec2. A missing
        // coordinate is not bad here, since jsval_to_point lets NaN through.
        if (!jsval_to_point(cx, element, &point)) {
            return false;
        }
        read.push_back(point);
        return true;
    });
    if (!walked) {
        return false;
    }
    // An empty list still gets one element, so index 0 exists although the count is 0. The nothrow
    // form gives null when memory runs out, which becomes a false result instead of an exception.
    // The caller owns the array through the unique_ptr.
    std::unique_ptr<lark::Vec2[]> converted(new (std::nothrow) lark::Vec2[read.empty() ? 1 : read.size()]());
    if (converted == nullptr) {
        return false;
    }
    std::copy(read.begin(), read.end(), converted.get());
    *points = std::move(converted);
    *count = static_cast<int>(read.size());
    return true;
}

bool jsval_to_std_map_string_string(JSContext* cx, JS::HandleValue v,
                                    std::map<std::string, std::string>* ret) {
    // Null and undefined empty the map and succeed, whereas an object is merged into what the map
    // already holds.
    if (v.isNullOrUndefined()) {
        ret->clear();
        return true;
    }
    JSConversionBudget budget;
    // Gathered apart, so a walk that fails midway leaves `ret` unchanged.
    std::map<std::string, std::string> map;
    const bool walked = jsb_for_each_property(cx, v, budget, [&](JS::HandleId id, JS::HandleValue value) {
        // Other entries are skipped without an error. That includes names such as "5", which the
        // engine keeps as integer ids rather than strings: {"5": "a", b: "c", d: 1} yields only b.
        if (!id.isString() || !value.isString()) {
            return true;
        }
        std::string name;
        std::string text;
        // Names and texts draw on the same budget as the walk itself, so many long texts count
        // together and not one by one.
        if (!jsb_string_to_c_text(cx, id.toString(), budget, &name) ||
            !jsb_string_to_c_text(cx, value.toString(), budget, &text)) {
            return false;
        }
        map[std::move(name)] = std::move(text);
        return true;
    });
    if (!walked) {
        return false;
    }
    // Names already present get the new text and the rest stay: a map of a=1 and b=2 given {b:
    // "3"} ends as a=1 and b=3.
    for (auto& entry : map) {
        (*ret)[entry.first] = std::move(entry.second);
    }
    return true;
}
