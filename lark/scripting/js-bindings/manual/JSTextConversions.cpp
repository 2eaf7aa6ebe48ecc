// Text between scripts (UTF-16) and native code (UTF-8), and lists of text.
#include <js/Array.h>
#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>

#include <cstring>
#include <iterator>

#include "lark/base/StringUtils.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

// Whether every byte is below 0x80: such text reads the same as UTF-8, as
// Latin-1 and as UTF-16 units, so it crosses without a conversion.
bool textIsAscii(const unsigned char* bytes, size_t length) {
    // The bytes are combined with OR and tested once, since a high bit in one of them survives to
    // the end: 0x41 and 0xC3 give 0xC3, which fails. An empty text passes.
    unsigned char any = 0;
    for (size_t i = 0; i < length; ++i) {
        any |= bytes[i];
    }
    return any < 0x80;
}

}  // namespace

// A string is returned as it is. Turning another value into text may run script, so it must first
// pass jsb_join_admitted; nullptr means it was refused or the conversion failed.
JSString* jsb_to_string(JSContext* cx, JS::HandleValue v) {
    if (v.isString()) {
        return v.toString();
    }
    return jsb_join_admitted(cx, v) ? JS::ToString(cx, v) : nullptr;
}

bool jsb_string_to_utf8(JSContext* cx, JSString* string, JSConversionBudget& budget, std::string* out) {
    JS::RootedString text(cx, string);
    // Judged by its length first: a long rope is refused before it is
    // flattened into one block.
    if (!budget.admitTextLength(JS_GetStringLength(text))) {
        return false;
    }
    JSLinearString* linear = JS_EnsureLinearString(cx, text);
    if (linear == nullptr) {
        return false;
    }
    // Latin-1 text with a byte of 0x80 or more falls through to the general path because it grows:
    // é is one byte in Latin-1 and two in UTF-8.
    if (JS::LinearStringHasLatin1Chars(linear)) {
        JS::AutoCheckCannotGC noGC;
        const JS::Latin1Char* chars = JS::GetLatin1LinearStringChars(noGC, linear);
        const size_t length = JS::GetLinearStringLength(linear);
        if (textIsAscii(chars, length)) {
            // ASCII is its own UTF-8.
            if (!budget.admitBytes(length, true)) {
                return false;
            }
            out->assign(reinterpret_cast<const char*>(chars), length);
            return true;
        }
    }
    const size_t length = JS::GetDeflatedUTF8StringLength(linear);
    if (!budget.admitBytes(length, true)) {
        return false;
    }
    std::string bytes(length, '\0');
    // The call returns the number of bytes it wrote, which sets the final length.
    bytes.resize(JS::DeflateStringToUTF8Buffer(linear, mozilla::Span<char>(bytes.data(), bytes.size())));
    *out = std::move(bytes);
    return true;
}

// The return value tells whether the text could be read; the answer itself is in lone. D83D DE00
// is a pair and is skipped whole, while DE00 alone, or D83D as the last unit, sets lone and ends
// the scan.
bool jsb_string_has_lone_surrogate(JSContext* cx, JSString* string, bool* lone) {
    *lone = false;
    JS::RootedString text(cx, string);
    JSLinearString* linear = JS_EnsureLinearString(cx, text);
    if (linear == nullptr) {
        return false;
    }
    // Latin-1 units end at 0xFF, below the surrogate range, so there is nothing to scan.
    if (JS::LinearStringHasLatin1Chars(linear)) {
        return true;
    }
    JS::AutoCheckCannotGC noGC;
    const char16_t* chars = JS::GetTwoByteLinearStringChars(noGC, linear);
    const size_t length = JS::GetLinearStringLength(linear);
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = chars[i];
        if (unit < 0xD800 || unit > 0xDFFF) {
            continue;
        }
        // A lead half followed by a trail half is one character.
        if (unit <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        *lone = true;
        return true;
    }
    return true;
}

bool jsb_string_to_c_text(JSContext* cx, JSString* string, JSConversionBudget& budget, std::string* out) {
    if (!jsb_string_to_utf8(cx, string, budget, out)) {
        return false;
    }
    // Cuts at the first NUL: a, b, NUL, c becomes "ab", though the budget was asked for all four
    // bytes.
    out->resize(std::strlen(out->c_str()));
    return true;
}

// A null string counts as copied and gives empty text. A failed conversion leaves the text empty
// too, so _copied is what tells the two apart.
void JSUtf8String::set(JSContext* cx, JSString* string) {
    _text.clear();
    _copied = true;
    if (string != nullptr) {
        JSConversionBudget budget;
        _copied = jsb_string_to_utf8(cx, string, budget, &_text);
        if (!_copied) {
            _text.clear();
        }
    }
}

// A value that is not a string is not converted: it is taken as a null string, giving empty text
// with _copied true.
void JSUtf8String::set(JSContext* cx, const JS::Value& value) {
    set(cx, value.isString() ? value.toString() : nullptr);
}

// Null text gives script null and zero length gives the empty string; text that cannot be
// converted gives null as well. The returned value is not rooted, so a caller must root it before
// doing anything that may collect.
JS::Value c_string_to_jsval(JSContext* cx, const char* text, size_t length) {
    if (text == nullptr) {
        return JS::NullValue();
    }
    // The largest size_t means that no length was given, and the text must then end in a NUL.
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
    // The size goes along, so a NUL inside the text is kept.
    return c_string_to_jsval(cx, text.c_str(), text.size());
}

bool jsb_utf8_to_id(JSContext* cx, const std::string& name, JS::MutableHandleId id) {
    JS::RootedString atom(cx);
    std::u16string utf16;
    // JS_AtomizeStringN reads its bytes as Latin-1, which suits ASCII and also the fallback: a
    // lone byte 0xE9, which is not UTF-8, becomes the character U+00E9.
    if (textIsAscii(reinterpret_cast<const unsigned char*>(name.data()), name.size())) {
        atom = JS_AtomizeStringN(cx, name.data(), name.size());
    } else if (lark::StringUtils::UTF8ToUTF16(name, utf16)) {
        atom = JS_AtomizeUCStringN(cx, utf16.data(), utf16.size());
    } else {
        // Not UTF-8: its bytes as they are, one character each.
        atom = JS_AtomizeStringN(cx, name.data(), name.size());
    }
    // An index-like name ("0", "12") becomes the index key, as in script.
    return atom != nullptr && JS_StringToId(cx, atom, id);
}

// A missing property yields undefined and true. False means that the key could not be made or the
// read failed, for instance in a getter that threw.
bool jsb_get_utf8_property(JSContext* cx, JS::HandleObject object, const std::string& name,
                           JS::MutableHandleValue value) {
    JS::RootedId id(cx);
    return jsb_utf8_to_id(cx, name, &id) && JS_GetPropertyById(cx, object, id, value);
}

// An ordinary assignment, so a setter on the object or its prototype chain runs.
bool jsb_set_utf8_property(JSContext* cx, JS::HandleObject object, const std::string& name,
                           JS::HandleValue value) {
    JS::RootedId id(cx);
    return jsb_utf8_to_id(cx, name, &id) && JS_SetPropertyById(cx, object, id, value);
}

// Creates or redefines an own property with the given attributes, without running a setter as an
// assignment would.
bool jsb_define_utf8_property(JSContext* cx, JS::HandleObject object, const std::string& name,
                              JS::HandleValue value, unsigned attributes) {
    JS::RootedId id(cx);
    return jsb_utf8_to_id(cx, name, &id) && JS_DefinePropertyById(cx, object, id, value, attributes);
}

bool jsval_to_std_string(JSContext* cx, JS::HandleValue v, std::string* ret) {
    // Converted into a local first, so ret keeps its old content on failure.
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
    JSConversionBudget budget;
    return jsval_to_std_string_whole(cx, v, budget, ret);
}

bool jsval_to_std_string_whole(JSContext* cx, JS::HandleValue v, JSConversionBudget& budget,
                               std::string* ret) {
    if (v.isNullOrUndefined()) {
        ret->clear();
        return true;
    }
    // Objects are turned away before ToString, so no script toString or valueOf runs from here.
    // This return reports no error of its own, which leaves that to the caller.
    if (!v.isString() && !v.isNumber() && !v.isBoolean()) {
        return false;
    }
    JS::RootedString text(cx, jsb_to_string(cx, v));
    return text != nullptr && jsb_string_to_utf8(cx, text, budget, ret);
}

// Accepts more than strings, through jsb_to_string, and unlike jsval_to_std_string does not turn
// null into empty text. What the caller gets ends at the first NUL.
bool jsval_to_charptr(JSContext* cx, JS::HandleValue v, const char** ret) {
    JS::RootedString text(cx, jsb_to_string(cx, v));
    JSConversionBudget budget;
    std::string chars;
    if (text == nullptr || !jsb_string_to_c_text(cx, text, budget, &chars)) {
        // A text refused as too long is the binding's argument error.
        if (!budget.refused()) {
            jsb_report_binding_failure(cx, __FILE__, __LINE__, "jsval_to_charptr", "invalid string");
        }
        return false;
    }
    // The local text dies with this call, so the pointer handed out belongs to an autoreleased
    // holder. It lasts until the autorelease pool lets go of that holder; a caller that needs the
    // text longer must copy it.
    auto* kept = new StringRef(std::move(chars));
    kept->autorelease();
    *ret = kept->getString().c_str();
    return true;
}

// One budget covers the walk and the texts together. The texts gather in a local list and are
// appended at the end, so a bad third element leaves ret as it was, and success keeps what ret
// already held.
bool jsval_to_std_vector_string(JSContext* cx, JS::HandleValue v, std::vector<std::string>* ret) {
    JSConversionBudget budget;
    std::vector<std::string> list;
    const bool walked = jsb_for_each_element(cx, v, budget, [&](JS::HandleValue element) {
        // Numbers are not converted here as they are in jsval_to_std_string: a list of "a" and 1
        // fails as a whole.
        if (!element.isString()) {
            JS_ReportErrorUTF8(cx, "not supported type in array");
            return false;
        }
        std::string text;
        if (!jsb_string_to_c_text(cx, element.toString(), budget, &text)) {
            return false;
        }
        list.push_back(std::move(text));
        return true;
    });
    if (!walked) {
        return false;
    }
    ret->insert(ret->end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    return true;
}

JS::Value std_vector_string_to_jsval(JSContext* cx, const std::vector<std::string>& list) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, list.size()));
    if (array == nullptr) {
        return JS::NullValue();
    }
    JS::RootedValue element(cx);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A text that is not valid UTF-8 becomes null, which keeps the later texts at their own
        // indices. The value sits in a rooted slot because storing it in the array may collect.
        element = std_string_to_jsval(cx, list[i]);
        if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), element)) {
            break;
        }
    }
    return JS::ObjectValue(*array);
}
