/*
 * Walks script arrays and objects for the conversions, stopping at the first failure. Arrays pass
 * through jsb_admitted_array, which charges their whole length before a slot is read. Objects are
 * charged one property at a time, after a check that turns away those with too many implicit
 * indexed elements. A walk that fails midway has already handed values to its visitor, so the
 * caller must discard what was gathered.
 */
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"

#include <js/Array.h>
#include <js/Class.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/experimental/TypedData.h>

#include <limits>

#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// The indexed elements an object holds without storing them one by one (a
// typed array's numbers, a String object's characters): listing its
// properties would make one name for each. 0 for any other object.
bool virtualElementCount(JSContext* cx, JS::HandleObject object, double* count) {
    *count = 0;
    // Typed arrays are asked for directly, and their length is read without a property lookup that
    // script could override.
    if (JS_IsTypedArrayObject(object)) {
        *count = static_cast<double>(JS_GetTypedArrayLength(object));
        return true;
    }
    js::ESClass kind = js::ESClass::Other;
    if (!JS::GetBuiltinClass(cx, object, &kind)) {
        return false;
    }
    if (kind != js::ESClass::String) {
        return true;
    }
    // A String object's length is its own data property: no script runs.
    JS::RootedValue length(cx);
    if (!JS_GetProperty(cx, object, "length", &length)) {
        return false;
    }
    *count = length.isNumber() ? length.toNumber() : 0;
    return true;
}

}  // namespace

// The length is charged to the budget here, so a caller that walks the array must not admit its
// slots again. On failure `array` may already be set, so only the result tells whether it can be
// used.
bool jsb_admitted_array(JSContext* cx, JS::HandleValue v, JSConversionBudget& budget,
                        JS::MutableHandleObject array, uint32_t* length) {
    bool isArray = false;
    if (!v.isObject() || !JS::IsArrayObject(cx, v, &isArray) || !isArray) {
        return false;
    }
    array.set(&v.toObject());
    return JS::GetArrayLength(cx, array, length) && budget.admitList(*length);
}

bool jsb_join_admitted(JSContext* cx, JS::HandleValue v) {
    bool isArray = false;
    if (!v.isObject()) {
        return true;
    }
    if (!JS::IsArrayObject(cx, v, &isArray)) {
        return false;
    }
    if (!isArray) {
        return true;
    }
    JS::RootedObject array(cx, &v.toObject());
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, array, &length)) {
        return false;
    }
    // A fresh budget measures this list's own length and charges nothing to the conversion under
    // way. The elements, nested lists included, are not looked at.
    JSConversionBudget budget;
    if (budget.admitList(length)) {
        return true;
    }
    if (jsb_may_raise_error(cx)) {
        JS_ReportErrorUTF8(cx, "a list of %u elements is too long to be joined into a text", length);
    }
    return false;
}

// The length is fixed before the first read: elements that a getter or the visitor appends are not
// visited, and slots it removes are still read, normally as undefined. Holes reach the visitor the
// same way.
bool jsb_for_each_element(JSContext* cx, JS::HandleValue v, JSConversionBudget& budget,
                          const std::function<bool(JS::HandleValue element)>& visit) {
    JS::RootedObject array(cx);
    uint32_t length = 0;
    if (!jsb_admitted_array(cx, v, budget, &array, &length)) {
        return false;
    }
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, array, i, &element) || !visit(element)) {
            return false;
        }
    }
    return true;
}

bool jsb_for_each_property(JSContext* cx, JS::HandleValue v, JSConversionBudget& budget,
                           const std::function<bool(JS::HandleId id, JS::HandleValue value)>& visit) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject object(cx, &v.toObject());
    double elements = 0;
    if (!virtualElementCount(cx, object, &elements)) {
        return false;
    }
    // Refused the way a list that long is; a shorter one is counted below,
    // property by property.
    if (elements > JSConversionBudget::kMaxElements) {
        // Called for its log line and for marking the budget refused; a count this large cannot be
        // admitted. admitList takes 32 bits, so a count of 5,000,000,000 is passed as
        // 4,294,967,295 rather than converted out of range.
        budget.admitList(elements > std::numeric_limits<uint32_t>::max()
                             ? std::numeric_limits<uint32_t>::max()
                             : static_cast<uint32_t>(elements));
        return false;
    }
    JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
    // All names are collected before any value is read, so a property that a getter adds during
    // the walk is not visited.
    if (!JS_Enumerate(cx, object, &ids)) {
        return false;
    }
    JS::RootedId id(cx);
    JS::RootedValue value(cx);
    for (std::size_t i = 0; i < ids.length(); ++i) {
        id = ids[i];
        // Each value is read, then charged, then visited. With 100,000 elements already counted, a
        // typed array of 1,000,000 passes the size check above, yet the walk fails after 948,576
        // visits if the visitor charges nothing itself.
        if (!JS_GetPropertyById(cx, object, id, &value) || !budget.admitElement() || !visit(id, value)) {
            return false;
        }
    }
    return true;
}

bool jsb_conversion_script_failed(JSContext* cx) {
    // The stopped turn is asked about separately, because a pending exception shows only that
    // script threw.
    return JS_IsExceptionPending(cx) || jsb_script_turn_stopped();
}
