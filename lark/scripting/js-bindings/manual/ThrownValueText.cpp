#include "lark/scripting/js-bindings/manual/ThrownValueText.h"

#include <js/Array.h>
#include <js/CharacterEncoding.h>
#include <js/Class.h>
#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertyDescriptor.h>
#include <js/Proxy.h>
#include <js/String.h>
#include <js/Symbol.h>
#include <jsfriendapi.h>

#include <algorithm>
#include <cstring>

#include "lark/scripting/js-bindings/manual/ScriptErrorLog.h"

namespace {

// How much of an object a report shows: its properties (or elements) and
// those of the objects it holds, this many levels down.
constexpr std::size_t kMaxLevels = 3;
constexpr uint32_t kMaxItems = 16;
// Bytes of a string held by an object, and of a property name.
constexpr std::size_t kMaxHeldStringBytes = 200;
constexpr std::size_t kMaxNameBytes = 64;
// Links of a prototype chain looked through for an error's name.
constexpr int kMaxPrototypeLinks = 64;

// The thrown value's text leaves this much of a report's message for what
// goes before it ("unhandled promise rejection: ") and the note of a cut.
constexpr std::size_t kMaxValueTextBytes = ScriptErrorLog::kMaxMessageBytes - 256;

// As much of a string as `limit` bytes of UTF-8 hold (cut at a character);
// `cut` tells whether it was longer. Only the part kept is read: a string
// the game built of pieces (`"x".repeat(n)`, concatenations) is never
// joined into one, however long it is. "" when the engine is out of memory.
std::string stringPrefix(JSContext* cx, JS::HandleString text, std::size_t limit, bool& cut) {
    const std::size_t length = JS_GetStringLength(text);
    std::string prefix(std::min(limit, 3 * length), '\0');
    const auto encoded =
        JS_EncodeStringToUTF8BufferPartial(cx, text, mozilla::Span<char>(prefix.data(), prefix.size()));
    if (encoded.isNothing()) {
        cut = length > 0;
        return "";
    }
    const std::size_t read = mozilla::Get<0>(*encoded);
    prefix.resize(mozilla::Get<1>(*encoded));
    cut = read < length;
    return prefix;
}

// An own data property's value, read without running script: false for a
// missing property, an accessor or a proxy (whose traps are script).
bool ownDataValue(JSContext* cx, JS::HandleObject object, JS::HandleId id, JS::MutableHandleValue value,
                  bool* isAccessor = nullptr) {
    if (js::IsProxy(object)) {
        return false;
    }
    JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> descriptor(cx);
    if (!JS_GetOwnPropertyDescriptorById(cx, object, id, &descriptor)) {
        JS_ClearPendingException(cx);
        return false;
    }
    if (descriptor.isNothing()) {
        return false;
    }
    if (descriptor->isAccessorDescriptor()) {
        if (isAccessor != nullptr) {
            *isAccessor = true;
        }
        return false;
    }
    value.set(descriptor->value());
    return true;
}

// The string a data property holds on the object or its prototypes, looked
// up as the engine does without running script; null otherwise.
JSString* inheritedDataString(JSContext* cx, JS::HandleObject start, const char* name) {
    JS::RootedId id(cx);
    JS::RootedString atom(cx, JS_AtomizeString(cx, name));
    if (atom == nullptr || !JS_StringToId(cx, atom, &id)) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    JS::RootedObject object(cx, start);
    JS::RootedValue value(cx);
    for (int link = 0; object != nullptr && link < kMaxPrototypeLinks && !js::IsProxy(object); ++link) {
        bool isAccessor = false;
        if (ownDataValue(cx, object, id, &value, &isAccessor)) {
            return value.isString() ? value.toString() : nullptr;
        }
        if (isAccessor || !JS_GetPrototype(cx, object, &object)) {
            JS_ClearPendingException(cx);
            return nullptr;
        }
    }
    return nullptr;
}

class ValueText {
public:
    explicit ValueText(JSContext* cx) : _cx(cx), _inside(cx) {}

    // A value given to the report itself: a string stands as it is.
    void top(JS::HandleValue value) {
        if (value.isString()) {
            JS::RootedString text(_cx, value.toString());
            appendString(text, kMaxValueTextBytes, false);
            return;
        }
        if (value.isObject() && jsb_is_error_object(_cx, value)) {
            JS::RootedObject error(_cx, &value.toObject());
            appendError(error, kMaxValueTextBytes);
            return;
        }
        append(value, 0);
    }

    std::string take() { return jsb_bounded_report_text(_text, ScriptErrorLog::kMaxMessageBytes); }

private:
    bool full() const { return _text.size() >= kMaxValueTextBytes; }

    void appendString(JS::HandleString text, std::size_t maxChars, bool quoted) {
        bool cut = false;
        const std::string prefix = stringPrefix(_cx, text, maxChars, cut);
        if (quoted) {
            _text += '"';
        }
        _text += prefix;
        if (cut) {
            _text += " ... (cut: " + std::to_string(JS_GetStringLength(text)) + " characters in all)";
        }
        if (quoted) {
            _text += '"';
        }
    }

    // "Name: message", as the error's own toString would read with the
    // built-in one.
    void appendError(JS::HandleObject error, std::size_t messageLimit) {
        JS::RootedString name(_cx, inheritedDataString(_cx, error, "name"));
        JS::RootedString message(_cx, inheritedDataString(_cx, error, "message"));
        const bool hasName = name != nullptr && JS_GetStringLength(name) > 0;
        const bool hasMessage = message != nullptr && JS_GetStringLength(message) > 0;
        if (hasName) {
            appendString(name, kMaxNameBytes, false);
        } else if (!hasMessage) {
            _text += "Error";
        }
        if (hasName && hasMessage) {
            _text += ": ";
        }
        if (hasMessage) {
            appendString(message, messageLimit, false);
        }
    }

    void append(JS::HandleValue value, std::size_t level) {
        if (full()) {
            return;
        }
        if (value.isString()) {
            JS::RootedString text(_cx, value.toString());
            appendString(text, kMaxHeldStringBytes, true);
        } else if (value.isSymbol()) {
            JS::RootedSymbol symbol(_cx, value.toSymbol());
            JS::RootedString description(_cx, JS::GetSymbolDescription(symbol));
            _text += "Symbol(";
            if (description != nullptr) {
                appendString(description, kMaxHeldStringBytes, false);
            }
            _text += ')';
        } else if (value.isObject()) {
            JS::RootedObject object(_cx, &value.toObject());
            appendObject(object, level);
        } else {
            // Numbers, booleans, undefined, null and BigInts: no script runs.
            JS::RootedString text(_cx, JS::ToString(_cx, value));
            if (text == nullptr) {
                JS_ClearPendingException(_cx);
                _text += "?";
                return;
            }
            appendString(text, kMaxHeldStringBytes, false);
            if (value.isBigInt()) {
                _text += 'n';
            }
        }
    }

    void appendObject(JS::HandleObject object, std::size_t level) {
        for (JSObject* outer : _inside) {
            if (outer == object) {
                _text += "[circular]";
                return;
            }
        }
        if (js::IsProxy(object)) {
            _text += "[proxy]";
            return;
        }
        if (JS_ObjectIsFunction(object)) {
            JS::RootedString name(_cx, JS_GetFunctionDisplayId(JS_GetObjectFunction(object)));
            _text += "[function";
            if (name != nullptr) {
                _text += ' ';
                appendString(name, kMaxNameBytes, false);
            }
            _text += ']';
            return;
        }
        js::ESClass kind = js::ESClass::Other;
        if (!JS::GetBuiltinClass(_cx, object, &kind)) {
            JS_ClearPendingException(_cx);
        }
        if (kind == js::ESClass::Error) {
            _text += '[';
            appendError(object, kMaxHeldStringBytes);
            _text += ']';
            return;
        }
        const bool isArray = kind == js::ESClass::Array;
        if (level >= kMaxLevels) {
            _text += isArray ? "[...]" : "{...}";
            return;
        }
        if (!_inside.append(object)) {
            JS_ClearPendingException(_cx);
            _text += "[object]";
            return;
        }
        if (isArray) {
            appendElements(object, level);
        } else {
            appendProperties(object, level);
        }
        _inside.popBack();
    }

    void appendElements(JS::HandleObject array, std::size_t level) {
        uint32_t length = 0;
        if (!JS::GetArrayLength(_cx, array, &length)) {
            JS_ClearPendingException(_cx);
        }
        _text += '[';
        JS::RootedId id(_cx);
        JS::RootedValue element(_cx);
        const uint32_t most = length < kMaxItems ? length : kMaxItems;
        uint32_t shown = 0;
        for (uint32_t i = 0; i < most && !full(); ++i, ++shown) {
            if (i > 0) {
                _text += ", ";
            }
            id = JS::PropertyKey::Int(static_cast<int32_t>(i));
            bool isAccessor = false;
            if (ownDataValue(_cx, array, id, &element, &isAccessor)) {
                append(element, level + 1);
            } else {
                _text += isAccessor ? "[getter]" : "<empty>";
            }
        }
        if (length > shown) {
            _text += ", ... " + std::to_string(length - shown) + " more";
        }
        _text += ']';
    }

    void appendProperties(JS::HandleObject object, std::size_t level) {
        // A native class says what it is; a plain object's braces do.
        const char* className = JS::GetClass(object)->name;
        if (className != nullptr && std::strcmp(className, "Object") != 0) {
            _text += className;
            _text += ' ';
        }
        JS::RootedIdVector keys(_cx);
        if (!js::GetPropertyKeys(_cx, object, JSITER_OWNONLY, &keys)) {
            JS_ClearPendingException(_cx);
        }
        _text += '{';
        JS::RootedId id(_cx);
        JS::RootedValue key(_cx);
        JS::RootedValue property(_cx);
        const std::size_t most = keys.length() < kMaxItems ? keys.length() : kMaxItems;
        std::size_t shown = 0;
        for (std::size_t i = 0; i < most && !full(); ++i, ++shown) {
            if (i > 0) {
                _text += ", ";
            }
            id = keys[i];
            if (id.isInt()) {
                _text += std::to_string(id.toInt());
            } else if (id.isString()) {
                JS::RootedString name(_cx, id.toString());
                appendString(name, kMaxNameBytes, false);
            }
            _text += ": ";
            bool isAccessor = false;
            if (ownDataValue(_cx, object, id, &property, &isAccessor)) {
                append(property, level + 1);
            } else {
                _text += isAccessor ? "[getter]" : "?";
            }
        }
        if (keys.length() > shown) {
            _text += ", ... " + std::to_string(keys.length() - shown) + " more";
        }
        _text += '}';
    }

    JSContext* _cx;
    std::string _text;
    // The objects being shown, outermost first: met again, one holds itself.
    JS::RootedObjectVector _inside;
};

}  // namespace

bool jsb_is_error_object(JSContext* cx, JS::HandleValue value) {
    if (!value.isObject()) {
        return false;
    }
    JS::RootedObject object(cx, &value.toObject());
    if (js::IsProxy(object)) {
        return false;
    }
    js::ESClass kind = js::ESClass::Other;
    if (!JS::GetBuiltinClass(cx, object, &kind)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return kind == js::ESClass::Error;
}

bool jsb_error_message_is_long(JSContext* cx, JS::HandleObject error) {
    JSString* message = inheritedDataString(cx, error, "message");
    return message != nullptr && JS_GetStringLength(message) > ScriptErrorLog::kMaxMessageBytes;
}

std::string jsb_thrown_value_text(JSContext* cx, JS::HandleValue value) {
    ValueText text(cx);
    text.top(value);
    return text.take();
}
