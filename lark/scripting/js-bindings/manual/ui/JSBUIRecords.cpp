/*
 * Copies a widget's resource description into a fresh script object, so later changes on either
 * side do not reach the other.
 */
#include "lark/scripting/js-bindings/manual/ui/JSBUIRecords.h"

#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace lark {
namespace ui {

JS::Value resource_data_to_jsval(JSContext* cx, const ResourceInfo& info) {
    constexpr unsigned kAttributes = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (object == nullptr) {
        return JS::NullValue();
    }
    JS::RootedValue type(cx, JS::Int32Value(info.type));
    JS::RootedValue file(cx, std_string_to_jsval(cx, info.file));
    JS::RootedValue plist(cx, std_string_to_jsval(cx, info.plist));
    // Both strings are checked before anything is defined, and the chain stops at the first
    // failure. Callers thus get a complete record or null, never one with a property missing.
    if (!file.isString() || !plist.isString() || !JS_DefineProperty(cx, object, "type", type, kAttributes) ||
        !JS_DefineProperty(cx, object, "file", file, kAttributes) ||
        !JS_DefineProperty(cx, object, "plist", plist, kAttributes)) {
        return JS::NullValue();
    }
    return JS::ObjectValue(*object);
}

void jsbg_to(JSContext* cx, const ResourceInfo& info, JS::MutableHandleValue out) {
    out.set(resource_data_to_jsval(cx, info));
}

}  // namespace ui
}  // namespace lark
