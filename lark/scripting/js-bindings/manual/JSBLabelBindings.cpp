/*
 * Lets scripts create and configure TrueType labels from plain objects. Both label functions
 * convert the script object into a lark::TTFConfig first and touch the label only once that has
 * succeeded, because the conversion can run script getters; ttf_config_to_jsval goes the other way
 * with the same keys. Custom glyph texts pass through a process-wide set, since the configuration
 * holds only a pointer to them. The functions become reachable once jsb_install_text_bindings has
 * run, which needs the Label class and its prototype to be registered already.
 */
#include "lark/scripting/js-bindings/manual/JSBLabelBindings.h"

#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include <cmath>
#include <new>
#include <set>
#include <string>

#include "lark/base/Log.h"
#include "lark/scripting/js-bindings/manual/JSBCoreFailures.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBRenderTextureBindings.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/text/Label.h"

namespace {

constexpr const char* kLabelType = "lark::Label";

// ToNumber truncated toward zero and held in the 32-bit range; NaN (a
// missing key) is 0.
bool readInteger(JSContext* cx, JS::HandleValue v, int32_t* out) {
    // The range is tested before the cast because casting a double that does not fit int32_t is
    // undefined. So 12.9 gives 12, -3.7 gives -3 and 1e10 gives INT32_MAX.
    double number = 0;
    if (!jsb_to_number(cx, v, &number)) {
        return false;
    }
    number = std::isnan(number) ? 0.0 : std::trunc(number);
    *out = number < -2147483648.0 ? INT32_MIN
                                  : (number > 2147483647.0 ? INT32_MAX : static_cast<int32_t>(number));
    return true;
}

// One copy of each custom glyph text for the life of the process.
const char* keptGlyphText(const std::string& text) {
    // A std::set never moves its elements, so a pointer handed out earlier stays valid while more
    // texts are added. Inserting an equal text again yields the pointer of the first copy. Erasing
    // an entry would leave labels that use it with a dangling pointer.
    static std::set<std::string> texts;
    return texts.insert(text).first->c_str();
}

// A number outside the enumeration is logged and replaced, not refused, so a wrong `glyphs` key
// alone does not fail the whole conversion.
lark::GlyphCollection glyphCollectionOf(int32_t number) {
    if (number < static_cast<int32_t>(lark::GlyphCollection::DYNAMIC) ||
        number > static_cast<int32_t>(lark::GlyphCollection::CUSTOM)) {
        lark::log("jsval_to_TTFConfig: no glyph collection %d; the glyphs are made on demand", number);
        return lark::GlyphCollection::DYNAMIC;
    }
    return static_cast<lark::GlyphCollection>(number);
}

const JSFunctionSpec kLabelStatics[] = {JS_FN("createWithTTF", js_lark_Label_createWithTTF, 4, kJsbReadOnly),
                                        JS_FS_END};
const JSFunctionSpec kLabelMethods[] = {JS_FN("setTTFConfig", js_lark_Label_setTTFConfig, 1, kJsbEnumerable),
                                        JS_FS_END};

}  // namespace

bool jsval_to_TTFConfig(JSContext* cx, JS::HandleValue v, lark::TTFConfig* ret) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject object(cx, &v.toObject());
    // All six values are rooted because each property read may run a getter and so a garbage
    // collection, which could move or free what was read before.
    JS::RootedValue path(cx);
    JS::RootedValue size(cx);
    JS::RootedValue outline(cx);
    JS::RootedValue glyphs(cx);
    JS::RootedValue customGlyphs(cx);
    JS::RootedValue distanceField(cx);
    // Read in this order: a getter may change what later keys hold.
    if (!JS_GetProperty(cx, object, "fontFilePath", &path) ||
        !JS_GetProperty(cx, object, "fontSize", &size) ||
        !JS_GetProperty(cx, object, "outlineSize", &outline) ||
        !JS_GetProperty(cx, object, "glyphs", &glyphs) ||
        !JS_GetProperty(cx, object, "customGlyphs", &customGlyphs) ||
        !JS_GetProperty(cx, object, "distanceFieldEnable", &distanceField)) {
        return false;
    }
    // The result is built in a local and copied to `ret` only at the end, so a failed conversion
    // leaves the caller's configuration as it was.
    lark::TTFConfig config;
    int32_t fontSize = 0;
    int32_t outlineSize = 0;
    int32_t glyphNumber = 0;
    std::string glyphText;
    if (!jsval_to_std_string(cx, path, &config.fontFilePath) || !readInteger(cx, size, &fontSize) ||
        !readInteger(cx, outline, &outlineSize) || !readInteger(cx, glyphs, &glyphNumber) ||
        !jsval_to_std_string(cx, customGlyphs, &glyphText)) {
        return false;
    }
    // The field is a float but the value came through readInteger, so a script's 18.75 arrives as
    // 18. ttf_config_to_jsval writes the float back without truncating it.
    config.fontSize = static_cast<float>(fontSize);
    config.outlineSize = outlineSize;
    config.glyphs = glyphCollectionOf(glyphNumber);
    // The text counts only for the CUSTOM collection; with any other collection, or when it is
    // empty, customGlyphs keeps its default.
    if (config.glyphs == lark::GlyphCollection::CUSTOM && !glyphText.empty()) {
        config.customGlyphs = keptGlyphText(glyphText);
    }
    config.distanceFieldEnabled = JS::ToBoolean(distanceField);
    *ret = config;
    return true;
}

JS::Value ttf_config_to_jsval(JSContext* cx, const lark::TTFConfig& v) {
    // Without the read-only flag, scripts can overwrite these keys and list them, but cannot
    // delete them.
    constexpr unsigned kAttributes = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (object == nullptr) {
        return JS::NullValue();
    }
    JS::RootedValue path(cx, std_string_to_jsval(cx, v.fontFilePath));
    // The pointer is tested before std::string is built from it, since constructing a string from
    // a null pointer is undefined.
    const bool custom = v.glyphs == lark::GlyphCollection::CUSTOM && v.customGlyphs != nullptr;
    JS::RootedValue glyphText(cx,
                              std_string_to_jsval(cx, custom ? std::string(v.customGlyphs) : std::string()));
    // The chain stops at the first step that fails, and the caller then gets null instead of an
    // object with some keys missing.
    const bool ok =
        !path.isNull() && !glyphText.isNull() &&
        JS_DefineProperty(cx, object, "fontFilePath", path, kAttributes) &&
        JS_DefineProperty(cx, object, "fontSize", static_cast<double>(v.fontSize), kAttributes) &&
        JS_DefineProperty(cx, object, "outlineSize", static_cast<int32_t>(v.outlineSize), kAttributes) &&
        JS_DefineProperty(cx, object, "glyphs", static_cast<int32_t>(v.glyphs), kAttributes) &&
        JS_DefineProperty(cx, object, "customGlyphs", glyphText, kAttributes) &&
        JS_DefineProperty(cx, object, "distanceFieldEnable",
                          v.distanceFieldEnabled ? JS::TrueHandleValue : JS::FalseHandleValue, kAttributes);
    return ok ? JS::ObjectValue(*object) : JS::NullValue();
}

bool js_lark_Label_createWithTTF(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 2 || argc > 4) {
        return jsb_no_matching_overload(cx, "js_lark_Label_createWithTTF");
    }
    lark::TTFConfig config;
    std::string text;
    int32_t alignment = 0;
    int32_t maxLineWidth = 0;
    // Arguments are converted in order and the first failure skips the rest. The last two are
    // optional: a call with two arguments leaves alignment and maxLineWidth at 0, and one with
    // three leaves only the width at 0.
    bool ok = jsval_to_TTFConfig(cx, args[0], &config);
    ok = ok && jsval_to_std_string(cx, args[1], &text);
    ok = ok && (argc < 3 || jsval_to_int32(cx, args[2], &alignment));
    ok = ok && (argc < 4 || jsval_to_int32(cx, args[3], &maxLineWidth));
    JSB_PRECONDITION2(ok, cx, false, "js_lark_Label_createWithTTF : Error processing arguments");

    // The label's own initialisation ignores the alignment it is given, so the
    // label is built with it, as the engine's own factory does; values that
    // name no alignment keep the default.
    const bool known = alignment >= static_cast<int32_t>(lark::TextHAlignment::LEFT) &&
                       alignment <= static_cast<int32_t>(lark::TextHAlignment::RIGHT);
    const auto horizontal = known ? static_cast<lark::TextHAlignment>(alignment) : lark::TextHAlignment::LEFT;
    auto* label = new (std::nothrow) lark::Label(horizontal, lark::TextVAlignment::TOP);
    JSB_PRECONDITION2(label != nullptr, cx, false, "js_lark_Label_createWithTTF : out of memory");
    // A label without a font is still the script's to configure later.
    label->initWithTTF(config, text, horizontal, maxLineWidth);
    JS::RootedObject object(cx, jsb_create_script_object_for_new_ref(
                                    cx, label, jsb_type_class_of(label, kLabelType), kLabelType));
    if (object == nullptr) {
        // Without a proxy nothing has taken over the reference that came with `new`, so it is
        // released here. With one, the binding already holds the label and a release here would
        // drop a reference it counts on.
        if (jsb_find_proxy_by_native(label) == nullptr) {
            label->release();
        }
        JSB_PRECONDITION2(false, cx, false,
                          "js_lark_Label_createWithTTF : could not create the script object");
    }
    args.rval().setObject(*object);
    return true;
}

// Resolves the label twice: first to refuse a wrong `this` before any argument is read, then again
// after the conversion. The pointer from the first lookup must not be used past that point.
bool js_lark_Label_setTTFConfig(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Label, label, cx, args, nullptr, "js_lark_Label_setTTFConfig");
    if (argc != 1) {
        return jsb_no_matching_overload(cx, "js_lark_Label_setTTFConfig");
    }
    lark::TTFConfig config;
    JSB_PRECONDITION2(jsval_to_TTFConfig(cx, args[0], &config), cx, false,
                      "js_lark_Label_setTTFConfig : Error processing arguments");
    // The configuration's getters ran script, which may have let the label
    // die: look it up again.
    label = jsb_this_native<lark::Label>(args, nullptr);
    JSB_PRECONDITION2(label != nullptr, cx, false, "js_lark_Label_setTTFConfig : Invalid Native Object");
    label->setTTFConfig(config);
    args.rval().setUndefined();
    return true;
}

// The two label tables go in together or not at all: if either the class or the prototype is
// missing, both are skipped. The render texture functions are installed in either case.
void jsb_install_text_bindings(JSContext* cx, JS::HandleObject lk) {
    JS::RootedObject labelClass(cx, jsb_namespace_member(cx, lk, "Label"));
    JS::RootedObject labelProto(cx, jsb_registered_prototype(kLabelType));
    if (labelClass != nullptr && labelProto != nullptr) {
        jsb_install_functions(cx, labelClass, kLabelStatics);
        jsb_install_functions(cx, labelProto, kLabelMethods);
    }
    jsb_install_render_texture_functions(cx);
}
