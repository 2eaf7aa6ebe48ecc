// Typed-array and sequence arguments (the OpenGL bindings' data), read
// safely across collections: see JSBArrayData in JSConversions.h.
#include <js/Array.h>
#include <js/ArrayBuffer.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/ScalarType.h>
#include <js/experimental/TypedData.h>

#include <cstring>

#include "lark/base/Log.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

// The match is exact: a Uint8ClampedArray is not Uint8 and a Float64Array is not Float32, so
// init() refuses both. The value after the switch is one that no typed array reports.
JS::Scalar::Type scalarOf(JSBArrayType type) {
    switch (type) {
        case JSBArrayType::kInt8:
            return JS::Scalar::Int8;
        case JSBArrayType::kUint8:
            return JS::Scalar::Uint8;
        case JSBArrayType::kInt16:
            return JS::Scalar::Int16;
        case JSBArrayType::kUint16:
            return JS::Scalar::Uint16;
        case JSBArrayType::kInt32:
            return JS::Scalar::Int32;
        case JSBArrayType::kUint32:
            return JS::Scalar::Uint32;
        case JSBArrayType::kFloat32:
            return JS::Scalar::Float32;
    }
    return JS::Scalar::MaxTypedArrayViewType;
}

bool fail(JSContext* cx, const char* message) {
    jsb_report_binding_failure(cx, __FILE__, __LINE__, "JSB_jsval_typedarray_to_dataptr", "%s", message);
    return false;
}

// Appends one converted element to a byte buffer.
bool appendElement(JSContext* cx, JS::HandleValue element, JSBArrayType type, std::vector<uint8_t>& out) {
    // Both branches append four bytes in the machine's own byte order, which init() relies on when
    // it turns the buffer's size into a count. Numbers are narrowed from double to float here.
    if (type == JSBArrayType::kFloat32) {
        double number = 0;
        if (!jsb_to_number(cx, element, &number)) {
            return false;
        }
        const float value = static_cast<float>(number);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), bytes, bytes + sizeof value);
        return true;
    }
    int32_t value = 0;
    if (!jsval_to_int32(cx, element, &value)) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
    return true;
}

}  // namespace

// Accepts a typed array of exactly the expected type, which is referred to in place, or a script
// array, whose elements are converted into _copy. count() and data() tell the two apart by whether
// _array is set.
bool JSBArrayData::init(JSContext* cx, JS::HandleValue v, JSBArrayType expected) {
    // Reset before any check, so after a failure a reused object reads as empty: count() is 0 and
    // data() is nullptr.
    _array = nullptr;
    _copy.clear();
    _count = 0;
    _isView = false;
    JS::RootedObject object(cx);
    // isObject() is asked first because JS_ValueToObject would box a number or string instead of
    // refusing it.
    if (!v.isObject() || !JS_ValueToObject(cx, v, &object) || object == nullptr) {
        return fail(cx, "Error converting value to object");
    }
    if (JS_IsTypedArrayObject(object)) {
        const JS::Scalar::Type type = JS_GetArrayBufferViewType(object);
        if (type != scalarOf(expected)) {
            return fail(cx, "TypedArray type different than expected type");
        }
        const size_t length = JS_GetTypedArrayLength(object);
        // The count is kept in 32 bits; without this check a length of 4294967296 would be cast to
        // 0.
        if (length > UINT32_MAX) {
            return fail(cx, "Unsupported typedarray type");
        }
        // The array is kept, not its data address: a collection may move the elements, so data()
        // asks for the address afresh.
        _array = object;
        _count = static_cast<uint32_t>(length);
        return true;
    }
    bool isArray = false;
    if (JS::IsArrayObject(cx, object, &isArray) && isArray) {
        // appendElement() writes four bytes per element, so the 8-bit and 16-bit types can come
        // from typed arrays but not from script arrays.
        if (expected != JSBArrayType::kInt32 && expected != JSBArrayType::kUint32 &&
            expected != JSBArrayType::kFloat32) {
            return fail(cx, "Unsupported typedarray type");
        }
        // Copied as the elements are read, after the length is admitted: a
        // length the script only claims allocates nothing.
        JSConversionBudget budget;
        // Filled locally and moved into _copy at the end, so an element that fails halfway leaves
        // no partial data behind.
        std::vector<uint8_t> copy;
        JS::RootedValue array(cx, JS::ObjectValue(*object));
        const bool copied = jsb_for_each_element(cx, array, budget, [&](JS::HandleValue element) {
            return appendElement(cx, element, expected, copy);
        });
        if (!copied) {
            // A refused length is logged with its cause; the caller raises.
            return budget.refused() ? false : fail(cx, "Error processing arguments");
        }
        // Four bytes per element: three numbers make 12 bytes and a count of 3.
        _count = static_cast<uint32_t>(copy.size() / 4);
        _copy = std::move(copy);
        return true;
    }
    return fail(cx, "Object shall be a TypedArray or Sequence");
}

// Takes a typed array of any element type or a DataView, but not a bare ArrayBuffer or a script
// array. The count is in bytes here: a Float32Array of 4 elements gives 16.
bool JSBArrayData::initView(JSContext* cx, JS::HandleValue v) {
    _array = nullptr;
    _copy.clear();
    _count = 0;
    JS::RootedObject object(cx);
    if (!v.isObject() || !JS_ValueToObject(cx, v, &object) || object == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, "JSB_get_arraybufferview_dataptr",
                                   "Error converting value to object");
        return false;
    }
    if (!JS_IsArrayBufferViewObject(object)) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, "JSB_get_arraybufferview_dataptr",
                                   "Not an ArrayBufferView object");
        return false;
    }
    const size_t bytes = JS_GetArrayBufferViewByteLength(object);
    if (bytes > UINT32_MAX) {
        lark::log("jsb: data of %zu bytes is refused: GL takes at most %u in one call", bytes, UINT32_MAX);
        return false;
    }
    _array = object;
    _isView = true;
    _count = static_cast<uint32_t>(bytes);
    return true;
}

// Gives the smaller of the size seen at init and the size now. With 16 at init, a detached buffer
// gives 0, and one that has grown to 32 still gives 16, the size the caller was first told.
uint32_t JSBArrayData::count() const {
    if (_array == nullptr) {
        return _count;
    }
    // A buffer detached since init has no elements left.
    const size_t now = _isView ? JS_GetArrayBufferViewByteLength(_array) : JS_GetTypedArrayLength(_array);
    return now < _count ? static_cast<uint32_t>(now) : _count;
}

// Fetch the pointer just before use: for a script-owned array it holds only until script runs or a
// collection happens, as the no-collection guard ends on return. For a copy it holds until the
// next init.
void* JSBArrayData::data() {
    if (_array == nullptr) {
        return _copy.empty() ? nullptr : _copy.data();
    }
    if (count() == 0) {
        return nullptr;
    }
    bool isShared = false;
    JS::AutoCheckCannotGC noGC;
    return JS_GetArrayBufferViewData(_array, &isShared, noGC);
}

// Copies the bytes of an ArrayBuffer, typed array or DataView, replacing what `bytes` held. On
// failure `bytes` is left as it was.
bool jsval_to_buffer_bytes(JSContext* cx, JS::HandleValue v, JSConversionBudget& budget,
                           std::vector<char>* bytes) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject object(cx, &v.toObject());
    const char* data = nullptr;
    size_t length = 0;
    bool shared = false;
    // The data address may lie inside a movable object, so no collection may happen between
    // reading it and the copy at the end.
    JS::AutoCheckCannotGC noGC;
    if (JS::IsArrayBufferObject(object)) {
        uint8_t* start = nullptr;
        JS::GetArrayBufferLengthAndData(object, &length, &shared, &start);
        data = reinterpret_cast<const char*>(start);
    } else if (JS_IsArrayBufferViewObject(object)) {
        // Length and address are the view's own: a 4-byte view at offset 8 yields just those 4
        // bytes, not the whole buffer.
        length = JS_GetArrayBufferViewByteLength(object);
        data = static_cast<const char*>(JS_GetArrayBufferViewData(object, &shared, noGC));
    } else {
        return false;
    }
    // Without an address there is nothing to read, so the result is an empty vector and success.
    if (data == nullptr) {
        length = 0;
    }
    // The budget is asked before the copy, so a refused length allocates nothing.
    if (!budget.admitBytes(length, false)) {
        return false;
    }
    bytes->assign(data, data + length);
    return true;
}
