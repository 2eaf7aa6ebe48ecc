/*
 * Adapts the label bindings' converters to the jsbg_from and jsbg_to overloads, which are picked
 * by record type. Reading passes the converter's success or failure through; writing has no
 * failure result, so a TTFConfig that cannot be made arrives as null.
 */
#include "lark/scripting/js-bindings/manual/JSBGeneratedTextRecords.h"

#include "lark/base/FontDefinition.h"
#include "lark/scripting/js-bindings/manual/JSBLabelBindings.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/text/TTFConfig.h"

bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::FontDefinition* out) {
    return jsval_to_FontDefinition(cx, v, out);
}

bool jsbg_from(JSContext* cx, JS::HandleValue v, lark::TTFConfig* out) {
    return jsval_to_TTFConfig(cx, v, out);
}

void jsbg_to(JSContext* cx, const lark::FontDefinition& value, JS::MutableHandleValue out) {
    out.set(font_definition_to_jsval(cx, value));
}

void jsbg_to(JSContext* cx, const lark::TTFConfig& value, JS::MutableHandleValue out) {
    out.set(ttf_config_to_jsval(cx, value));
}
