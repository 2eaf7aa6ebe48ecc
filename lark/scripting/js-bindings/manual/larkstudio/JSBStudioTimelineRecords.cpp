/*
 * Turns an AnimationInfo into a plain script object and back. The jsbg_ overloads only forward to
 * the two jsval functions, so both routes give the same result. Reading gathers the three
 * properties in locals and fills the caller's record as its last step, which is what keeps that
 * record whole on failure.
 */
#include "lark/scripting/js-bindings/manual/larkstudio/JSBStudioTimelineRecords.h"

#include <js/Conversions.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace larkstudio {
namespace timeline {

namespace {

constexpr unsigned kRecordAttributes = JSPROP_ENUMERATE | JSPROP_PERMANENT;

// Toward zero; beyond the 32-bit range the nearest end, so that a huge end
// index still means "to the end" instead of wrapping to a negative one.
int32_t truncatedIndex(double number) {
    const double whole = std::trunc(number);
    // The range is tested on the double because casting an out-of-range double to int32_t is
    // undefined. 3e9 gives 2147483647, an infinity the end on its side, and -2.7 gives -2. NaN
    // would pass both tests, so the caller must refuse it first.
    if (whole <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (whole >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(whole);
}

}  // namespace

JS::Value animation_info_to_jsval(JSContext* cx, const AnimationInfo& info) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (object == nullptr) {
        return JS::NullValue();
    }
    JS::RootedValue name(cx, std_string_to_jsval(cx, info.name));
    JS::RootedValue start(cx, JS::Int32Value(info.startIndex));
    JS::RootedValue end(cx, JS::Int32Value(info.endIndex));
    // A name that did not become a string stops the chain before a property is defined.
    if (!name.isString() || !JS_DefineProperty(cx, object, "name", name, kRecordAttributes) ||
        !JS_DefineProperty(cx, object, "startIndex", start, kRecordAttributes) ||
        !JS_DefineProperty(cx, object, "endIndex", end, kRecordAttributes)) {
        return JS::NullValue();
    }
    return JS::ObjectValue(*object);
}

bool jsval_to_animation_info(JSContext* cx, JS::HandleValue v, AnimationInfo* info) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject object(cx, &v.toObject());
    JS::RootedValue name(cx);
    JS::RootedValue start(cx);
    JS::RootedValue end(cx);
    if (!JS_GetProperty(cx, object, "name", &name) || !JS_GetProperty(cx, object, "startIndex", &start) ||
        !JS_GetProperty(cx, object, "endIndex", &end)) {
        return false;
    }
    double startNumber = 0.0;
    double endNumber = 0.0;
    // A missing index reads as undefined, which converts to NaN, so a record without both indices
    // is refused.
    if (!jsb_to_number(cx, start, &startNumber) || !jsb_to_number(cx, end, &endNumber) ||
        std::isnan(startNumber) || std::isnan(endNumber)) {
        return false;
    }
    std::string text;
    if (!jsval_to_std_string(cx, name, &text)) {
        return false;
    }
    // Nothing can fail from here on, so the three fields change together.
    info->name = std::move(text);
    info->startIndex = truncatedIndex(startNumber);
    info->endIndex = truncatedIndex(endNumber);
    return true;
}

void jsbg_to(JSContext* cx, const AnimationInfo& info, JS::MutableHandleValue out) {
    out.set(animation_info_to_jsval(cx, info));
}

bool jsbg_from(JSContext* cx, JS::HandleValue v, AnimationInfo* info) {
    return jsval_to_animation_info(cx, v, info);
}

}  // namespace timeline
}  // namespace larkstudio
