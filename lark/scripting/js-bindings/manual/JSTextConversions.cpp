// Text between scripts (UTF-16) and native code (UTF-8), and lists of text.
#include <js/Array.h>
#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>

#include <cstring>

#include "lark/base/StringUtils.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

// Whether every byte is below 0x80: such text reads the same as UTF-8, as
// Latin-1 and as UTF-16 units, so it crosses without a conversion.
bool textIsAscii(const unsigned char* bytes, size_t length) {
    unsigned char any = 0;
    for (size_t i = 0; i < length; ++i) {
        any |= bytes[i];
    }
    return any < 0x80;
}

}  // namespace

void JSUtf8String::set(JSContext* cx, JSString* string) {
    _chars.reset();
    if (string != nullptr) {
        JS::RootedString rooted(cx, string);
        _chars = JS_EncodeStringToUTF8(cx, rooted);
    }
}

void JSUtf8String::set(JSContext* cx, const JS::Value& value) {
    set(cx, value.isString() ? value.toString() : nullptr);
}

JS::Value c_string_to_jsval(JSContext* cx, const char* text, size_t length) {
    if (text == nullptr) {
        return JS::NullValue();
    }
    if (length == static_cast<size_t>(-1)) {
        length = std::strlen(text);
    }
    if (length == 0) {
        return JS::StringValue(JS_GetEmptyString(cx));
    }
    if (textIsAscii(reinterpret_cast<const unsigned char*>(text), length)) {
        // Most texts (names, numbers, replies) are ASCII: copied straight
        // into a Latin-1 string, no UTF-16 detour.
        JSString* string = JS_NewStringCopyN(cx, text, length);
        return string != nullptr ? JS::StringValue(string) : JS::NullValue();
    }
    std::u16string utf16;
    if (!lark::StringUtils::UTF8ToUTF16(std::string(text, length), utf16) || utf16.empty()) {
        return JS::NullValue();
    }
    JSString* string = JS_NewUCStringCopyN(cx, utf16.data(), utf16.size());
    return string != nullptr ? JS::StringValue(string) : JS::NullValue();
}

JS::Value std_string_to_jsval(JSContext* cx, const std::string& text) {
    return c_string_to_jsval(cx, text.c_str(), text.size());
}

bool jsval_to_std_string(JSContext* cx, JS::HandleValue v, std::string* ret) {
    std::string whole;
    if (!jsval_to_std_string_whole(cx, v, &whole)) {
        return false;
    }
    // Up to the first NUL, as a C string of the text reads.
    whole.resize(std::strlen(whole.c_str()));
    *ret = std::move(whole);
    return true;
}

bool jsval_to_std_string_whole(JSContext* cx, JS::HandleValue v, std::string* ret) {
    if (v.isNullOrUndefined()) {
        ret->clear();
        return true;
    }
    if (!v.isString() && !v.isNumber() && !v.isBoolean()) {
        return false;
    }
    JS::RootedString text(cx, v.isString() ? v.toString() : JS::ToString(cx, v));
    JSLinearString* linear = text != nullptr ? JS_EnsureLinearString(cx, text) : nullptr;
    if (linear == nullptr) {
        return false;
    }
    if (JS::LinearStringHasLatin1Chars(linear)) {
        JS::AutoCheckCannotGC noGC;
        const JS::Latin1Char* chars = JS::GetLatin1LinearStringChars(noGC, linear);
        const size_t length = JS::GetLinearStringLength(linear);
        if (textIsAscii(chars, length)) {
            // ASCII is its own UTF-8.
            ret->assign(reinterpret_cast<const char*>(chars), length);
            return true;
        }
    }
    std::string bytes(JS::GetDeflatedUTF8StringLength(linear), '\0');
    const size_t written =
        JS::DeflateStringToUTF8Buffer(linear, mozilla::Span<char>(bytes.data(), bytes.size()));
    bytes.resize(written);
    *ret = std::move(bytes);
    return true;
}

bool jsval_to_charptr(JSContext* cx, JS::HandleValue v, const char** ret) {
    JS::RootedString text(cx, v.isString() ? v.toString() : JS::ToString(cx, v));
    JS::UniqueChars chars = text != nullptr ? JS_EncodeStringToUTF8(cx, text) : nullptr;
    if (chars == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, "jsval_to_charptr", "invalid string");
        return false;
    }
    auto* kept = new StringRef(chars.get());
    kept->autorelease();
    *ret = kept->getString().c_str();
    return true;
}

bool jsval_to_std_vector_string(JSContext* cx, JS::HandleValue v, std::vector<std::string>* ret) {
    uint32_t length = 0;
    return jsb_for_each_element(cx, v, &length, [&](JS::HandleValue element) {
        if (!element.isString()) {
            JS_ReportErrorUTF8(cx, "not supported type in array");
            return false;
        }
        ret->reserve(length);
        JSUtf8String text(cx, element);
        ret->push_back(text.get());
        return true;
    });
}

JS::Value std_vector_string_to_jsval(JSContext* cx, const std::vector<std::string>& list) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, list.size()));
    if (array == nullptr) {
        return JS::NullValue();
    }
    JS::RootedValue element(cx);
    for (std::size_t i = 0; i < list.size(); ++i) {
        element = std_string_to_jsval(cx, list[i]);
        if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), element)) {
            break;
        }
    }
    return JS::ObjectValue(*array);
}
