// System-font text descriptions as script objects.
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include "lark/base/FontDefinition.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

// Without JSPROP_READONLY the defined fields stay writable: a script can change them and see them
// in enumeration, but cannot delete them.
constexpr unsigned kAttributes = JSPROP_ENUMERATE | JSPROP_PERMANENT;

// Whether the object has the key. A check that ran script (a proxy's `has`
// trap) that threw or was stopped fails the whole conversion: the key is
// not taken for absent.
bool has(JSContext* cx, JS::HandleObject object, const char* key, bool* failed) {
    // The failed flag is a latch shared across a whole conversion. Once it is set, the short
    // circuit answers false without calling into the engine, so no further script runs while an
    // exception is pending. Callers must test the flag before they trust a false answer.
    bool found = false;
    if (*failed || !JS_HasProperty(cx, object, key, &found)) {
        *failed = true;
        return false;
    }
    return found;
}

// Both steps can run script, a getter in the first and valueOf in the second, so either can fail.
// The caller then has to return false at once and must not use out.
bool numberProperty(JSContext* cx, JS::HandleObject object, const char* key, double* out) {
    JS::RootedValue value(cx);
    return JS_GetProperty(cx, object, key, &value) && jsb_to_number(cx, value, out);
}

// {r, g, b} with ToNumber, truncated to bytes, missing as 0; null and
// undefined fail.
bool colour(JSContext* cx, JS::HandleObject object, const char* key, lark::Color3B* out) {
    // The channels are gathered in a local array and out is written only after the third one
    // converts, so a failure halfway leaves the caller's colour as it was. A primitive is boxed by
    // JS_ValueToObject: a number such as 5 normally has no r, g or b and therefore reads as black.
    JS::RootedValue value(cx);
    JS::RootedObject style(cx);
    if (!JS_GetProperty(cx, object, key, &value) || value.isNullOrUndefined() ||
        !JS_ValueToObject(cx, value, &style) || style == nullptr) {
        return false;
    }
    double rgb[3] = {0, 0, 0};
    const char* const keys[] = {"r", "g", "b"};
    for (int i = 0; i < 3; ++i) {
        JS::RootedValue channel(cx);
        if (!JS_GetProperty(cx, style, keys[i], &channel)) {
            return false;
        }
        // An undefined channel skips the conversion and keeps its 0, where ToNumber would have
        // made it NaN. The byte cast further down wraps and does not clamp: 300 becomes 44, -1
        // becomes 255 and 1.9 becomes 1.
        if (!channel.isUndefined() && !jsb_to_number(cx, channel, &rgb[i])) {
            return false;
        }
    }
    *out = lark::Color3B(static_cast<uint8_t>(JS::ToInt32(rgb[0])), static_cast<uint8_t>(JS::ToInt32(rgb[1])),
                         static_cast<uint8_t>(JS::ToInt32(rgb[2])));
    return true;
}

}  // namespace

// Builds the result in a local and assigns it to ret as the last step, so on failure ret keeps its
// old contents. Keys are read in a fixed order, each only if present, and an absent key leaves the
// default set below.
bool jsval_to_FontDefinition(JSContext* cx, JS::HandleValue v, lark::FontDefinition* ret) {
    JS::RootedObject object(cx);
    if (!JS_ValueToObject(cx, v, &object)) {
        return false;
    }
    // JS_ValueToObject succeeds with a null object for null and undefined, so those two need their
    // own test. Other primitives arrive here boxed.
    if (object == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, "jsval_to_FontDefinition",
                                   "Not a valid JS object");
        return false;
    }
    // These are the values for absent keys. The dimensions and the shadow and stroke details are
    // not set here; they keep what the FontDefinition constructor gives them unless a later block
    // fills them.
    lark::FontDefinition font;
    font._shadowEnabled = false;
    font._strokeEnabled = false;
    font._fontFillColor = lark::Color3B(255, 255, 255);
    font._fontName = "Arial";
    font._fontSize = 32;
    font._alignment = lark::TextHAlignment::LEFT;
    font._vertAlignment = lark::TextVAlignment::TOP;
    double n = 0;
    bool failed = false;
    // Binds the one failure flag to every key test, so a single check at the end covers them all.
    auto present = [&](const char* key) { return has(cx, object, key, &failed); };
    if (present("fontName")) {
        JS::RootedValue name(cx);
        std::string text;
        JS::RootedString string(cx);
        // A value that is already a string is used directly; another type goes through
        // jsb_to_string, where null means failure. The string is held in a root because making the
        // UTF-8 form may allocate.
        if (!JS_GetProperty(cx, object, "fontName", &name) ||
            (string = name.isString() ? name.toString() : jsb_to_string(cx, name)) == nullptr) {
            return false;
        }
        JSUtf8String utf8(cx, string);
        if (!utf8.copied()) {
            return false;
        }
        // An empty name counts as no name and falls back to the same default as an absent key.
        font._fontName = *utf8.get() != '\0' ? utf8.get() : "Arial";
    }
    if (present("fontSize")) {
        if (!numberProperty(cx, object, "fontSize", &n)) {
            return false;
        }
        // ToInt32 drops the fraction, so 24.9 gives 24, and NaN gives 0.
        font._fontSize = JS::ToInt32(n);
    }
    if (present("textAlign")) {
        if (!numberProperty(cx, object, "textAlign", &n)) {
            return false;
        }
        // The enum travels as its integer value, the same form font_definition_to_jsval writes, so
        // an alignment survives a round trip.
        font._alignment = static_cast<lark::TextHAlignment>(JS::ToInt32(n));
    }
    if (present("verticalAlign")) {
        if (!numberProperty(cx, object, "verticalAlign", &n)) {
            return false;
        }
        font._vertAlignment = static_cast<lark::TextVAlignment>(JS::ToInt32(n));
    }
    // If the presence test itself fails, the condition is false and control moves on; the failed
    // flag carries the error to the final check.
    if (present("fillStyle") && !colour(cx, object, "fillStyle", &font._fontFillColor)) {
        return false;
    }
    // The box is set only when both keys exist. A width without a height is ignored and the
    // dimensions stay at their constructed value.
    if (present("boundingWidth") && present("boundingHeight")) {
        double width = 0;
        double height = 0;
        if (!numberProperty(cx, object, "boundingWidth", &width) ||
            !numberProperty(cx, object, "boundingHeight", &height)) {
            return false;
        }
        font._dimensions = lark::Size(static_cast<float>(width), static_cast<float>(height));
    }
    if (present("shadowEnabled")) {
        JS::RootedValue enabled(cx);
        if (!JS_GetProperty(cx, object, "shadowEnabled", &enabled)) {
            return false;
        }
        // ToBoolean runs no script and cannot fail. It follows script truthiness, so the string
        // "false" enables the shadow.
        font._shadowEnabled = JS::ToBoolean(enabled);
        // The detail keys are looked at only for an enabled shadow. The three defaults are set
        // first so that each key can override its own part.
        if (font._shadowEnabled) {
            font._shadowOffset = lark::Size(5, 5);
            font._shadowBlur = 1.0f;
            font._shadowOpacity = 1.0f;
            // As with the bounding box, one offset alone is not enough: with only shadowOffsetX
            // given, the offset remains 5, 5.
            if (present("shadowOffsetX") && present("shadowOffsetY")) {
                double x = 0;
                double y = 0;
                if (!numberProperty(cx, object, "shadowOffsetX", &x) ||
                    !numberProperty(cx, object, "shadowOffsetY", &y)) {
                    return false;
                }
                font._shadowOffset = lark::Size(static_cast<float>(x), static_cast<float>(y));
            }
            if (present("shadowBlur")) {
                if (!numberProperty(cx, object, "shadowBlur", &n)) {
                    return false;
                }
                font._shadowBlur = static_cast<float>(n);
            }
            if (present("shadowOpacity")) {
                if (!numberProperty(cx, object, "shadowOpacity", &n)) {
                    return false;
                }
                font._shadowOpacity = static_cast<float>(n);
            }
        }
    }
    if (present("strokeEnabled")) {
        JS::RootedValue enabled(cx);
        if (!JS_GetProperty(cx, object, "strokeEnabled", &enabled)) {
            return false;
        }
        font._strokeEnabled = JS::ToBoolean(enabled);
        // An enabled stroke starts as blue with width 1. A strokeStyle replaces the whole colour,
        // not single channels: {r: 255} gives 255, 0, 0, since colour() starts its missing
        // channels at 0.
        if (font._strokeEnabled) {
            font._strokeSize = 1.0f;
            font._strokeColor = lark::Color3B(0, 0, 255);
            if (present("strokeStyle") && !colour(cx, object, "strokeStyle", &font._strokeColor)) {
                return false;
            }
            if (present("lineWidth")) {
                if (!numberProperty(cx, object, "lineWidth", &n)) {
                    return false;
                }
                font._strokeSize = static_cast<float>(n);
            }
        }
    }
    // This has to come after the last presence test and before ret is written. Without it, a key
    // test that failed would pass for an absent key and the call would report success with an
    // exception pending.
    if (failed) {
        return false;
    }
    *ret = font;
    return true;
}

// Returns null on failure. Shadow and stroke details are written even when their switch is off,
// whereas jsval_to_FontDefinition reads them only when it is on.
JS::Value font_definition_to_jsval(JSContext* cx, const lark::FontDefinition& v) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (object == nullptr) {
        return JS::NullValue();
    }
    // Each converted value is rooted because the conversions and definitions after it can trigger
    // a collection. The null tests come first in the chain below, so a failed conversion is never
    // stored as a field.
    JS::RootedValue field(cx, std_string_to_jsval(cx, v._fontName));
    JS::RootedValue fill(cx, color3b_to_jsval(cx, v._fontFillColor));
    JS::RootedValue stroke(cx, color3b_to_jsval(cx, v._strokeColor));
    const bool ok =
        !field.isNull() && !fill.isNull() && !stroke.isNull() &&
        JS_DefineProperty(cx, object, "fontName", field, kAttributes) &&
        JS_DefineProperty(cx, object, "fontSize", v._fontSize, kAttributes) &&
        JS_DefineProperty(cx, object, "textAlign", static_cast<int32_t>(v._alignment), kAttributes) &&
        JS_DefineProperty(cx, object, "verticalAlign", static_cast<int32_t>(v._vertAlignment), kAttributes) &&
        JS_DefineProperty(cx, object, "fillStyle", fill, kAttributes) &&
        JS_DefineProperty(cx, object, "boundingWidth", v._dimensions.width, kAttributes) &&
        JS_DefineProperty(cx, object, "boundingHeight", v._dimensions.height, kAttributes) &&
        JS_DefineProperty(cx, object, "shadowEnabled",
                          v._shadowEnabled ? JS::TrueHandleValue : JS::FalseHandleValue, kAttributes) &&
        JS_DefineProperty(cx, object, "shadowOffsetX", v._shadowOffset.width, kAttributes) &&
        JS_DefineProperty(cx, object, "shadowOffsetY", v._shadowOffset.height, kAttributes) &&
        JS_DefineProperty(cx, object, "shadowBlur", v._shadowBlur, kAttributes) &&
        JS_DefineProperty(cx, object, "shadowOpacity", v._shadowOpacity, kAttributes) &&
        JS_DefineProperty(cx, object, "strokeEnabled",
                          v._strokeEnabled ? JS::TrueHandleValue : JS::FalseHandleValue, kAttributes) &&
        JS_DefineProperty(cx, object, "strokeStyle", stroke, kAttributes) &&
        JS_DefineProperty(cx, object, "lineWidth", v._strokeSize, kAttributes);
    // The chain stops at the first definition that fails, and the partly filled object is dropped
    // instead of being handed to the script.
    return ok ? JS::ObjectValue(*object) : JS::NullValue();
}
