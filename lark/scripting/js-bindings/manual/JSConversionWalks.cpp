#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>

#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

bool jsb_for_each_element(JSContext* cx, JS::HandleValue v, uint32_t* length,
                          const std::function<bool(JS::HandleValue element)>& visit) {
    bool isArray = false;
    if (!v.isObject() || !JS::IsArrayObject(cx, v, &isArray) || !isArray) {
        return false;
    }
    JS::RootedObject array(cx, &v.toObject());
    if (!JS::GetArrayLength(cx, array, length)) {
        return false;
    }
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < *length; ++i) {
        if (!JS_GetElement(cx, array, i, &element) || !visit(element)) {
            return false;
        }
    }
    return true;
}

bool jsb_for_each_property(JSContext* cx, JS::HandleValue v,
                           const std::function<bool(JS::HandleId id, JS::HandleValue value)>& visit) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject object(cx, &v.toObject());
    JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
    if (!JS_Enumerate(cx, object, &ids)) {
        return false;
    }
    JS::RootedId id(cx);
    JS::RootedValue value(cx);
    for (std::size_t i = 0; i < ids.length(); ++i) {
        id = ids[i];
        if (!JS_GetPropertyById(cx, object, id, &value) || !visit(id, value)) {
            return false;
        }
    }
    return true;
}

bool jsb_conversion_script_failed(JSContext* cx) {
    return JS_IsExceptionPending(cx) || jsb_script_turn_stopped();
}
