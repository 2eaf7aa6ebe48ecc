#include "app/ios/shell/ScriptNotifier.h"

#include <js/CallAndConstruct.h>
#include <jsapi.h>
// Not RapidJSON's SSE2 scan: in 1.1 it lets control characters through
// unescaped.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <string>

#include "lark/base/Log.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace pelu {

namespace {

// Whether "a.b.c" is a path of names: no segment empty, no NUL.
bool notifierPathIsWellFormed(const std::string& path) {
    if (path.empty() || path.front() == '.' || path.back() == '.' || path.find("..") != std::string::npos) {
        return false;
    }
    return path.find('\0') == std::string::npos;
}

}  // namespace

namespace {

// Whether any byte needs escaping in a JSON string (a quote, a backslash or
// a control character), eight bytes at a time.
bool needsJsonEscape(const std::string& text) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    const auto byteIn = [](uint64_t word, unsigned char value) {
        const uint64_t x = word ^ (kOnes * value);
        return ((x - kOnes) & ~x & kHighs) != 0;
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time where the processor has it (every x86-64).
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i belowSpace = _mm_set1_epi8(0x1f);
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // Unsigned "byte <= 0x1f" as "min(byte, 0x1f) == byte".
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, belowSpace), bytes);
        const __m128i special = _mm_or_si128(
            control, _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        if (_mm_movemask_epi8(special) != 0) {
            return true;
        }
    }
#endif
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        // A byte below 0x20 (those at 0x80 and above are never below it).
        const bool control = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
        if (control || byteIn(word, '"') || byteIn(word, '\\')) {
            return true;
        }
    }
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == '"' || c == '\\') {
            return true;
        }
    }
    return false;
}

// The JSON text as the writer lays it out; values with nothing to escape
// are copied as they are, in one pass into a text of the exact size.
std::string notificationJson(int code, const std::string& values) {
    const std::string codeText = std::to_string(code);
    if (!needsJsonEscape(values)) {
        static const char kHead[] = "{\"code\":\"";
        static const char kMiddle[] = "\",\"vals\":\"";
        static const char kTail[] = "\"}";
        std::string json;
        json.reserve(sizeof kHead + codeText.size() + sizeof kMiddle + values.size() + sizeof kTail);
        json.append(kHead, sizeof kHead - 1)
            .append(codeText)
            .append(kMiddle, sizeof kMiddle - 1)
            .append(values)
            .append(kTail, sizeof kTail - 1);
        return json;
    }
    rapidjson::StringBuffer buffer(nullptr, values.size() + 40);
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("code");
    writer.String(codeText.c_str(), static_cast<rapidjson::SizeType>(codeText.size()));
    writer.Key("vals");
    writer.String(values.c_str(), static_cast<rapidjson::SizeType>(values.size()));
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// A script string of the JSON text; null (nothing pending) when it is not
// UTF-8.
JSString* notificationString(JSContext* cx, const std::string& json) {
    JSString* text = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(json.data(), json.size()));
    if (text == nullptr) {
        JS_ClearPendingException(cx);
    }
    return text;
}

}  // namespace

std::string ScriptNotifier::jsonText(int code, const std::string& values) {
    return notificationJson(code, values);
}

bool ScriptNotifier::deliver(const std::string& functionPath, int code, const std::string& values) {
    return deliverJson(functionPath, code, notificationJson(code, values));
}

bool ScriptNotifier::deliverJson(const std::string& functionPath, int code, const std::string& json) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host == nullptr || !host->isLive() || host->getGlobalContext() == nullptr) {
        lark::log("#callback: no script host to deliver to");
        return false;
    }
    if (!notifierPathIsWellFormed(functionPath)) {
        lark::log("#callback: the function name is malformed (%zu bytes)", functionPath.size());
        return false;
    }
    JSContext* cx = host->getGlobalContext();
    JS::RootedObject global(cx, host->getGlobalObject());
    JSAutoRealm realm(cx, global);
    JS::RootedValue owner(cx, JS::ObjectValue(*global));
    // The owners along the path; the usual name (a global function) has
    // none, and costs no copy of a segment.
    std::string::size_type start = 0;
    for (std::string::size_type dot = functionPath.find('.'); dot != std::string::npos;
         dot = functionPath.find('.', start)) {
        const std::string segment = functionPath.substr(start, dot - start);
        JS::RootedObject ownerObject(cx, &owner.toObject());
        JS::RootedValue next(cx);
        if (!JS_GetProperty(cx, ownerObject, segment.c_str(), &next)) {
            ScriptingCore::reportPendingException(cx);
            return false;
        }
        if (!next.isObject()) {
            lark::log("#callback: %s does not lead to a function", functionPath.c_str());
            return false;
        }
        owner.set(next);
        start = dot + 1;
    }
    const char* const functionName = functionPath.c_str() + start;
    JS::RootedObject ownerObject(cx, &owner.toObject());
    JS::RootedValue function(cx);
    if (!JS_GetProperty(cx, ownerObject, functionName, &function)) {
        ScriptingCore::reportPendingException(cx);
        return false;
    }
    if (!function.isObject() || !JS::IsCallable(&function.toObject())) {
        lark::log("#callback: %s is not a function", functionPath.c_str());
        return false;
    }
    JS::RootedString text(cx, notificationString(cx, json));
    if (!text) {
        // Bytes that are not UTF-8 make no platform string: the value
        // arrives as the platform's nil prints.
        text = notificationString(cx, notificationJson(code, "(null)"));
        if (!text) {
            return false;
        }
    }
    JS::RootedValueArray<1> args(cx);
    args[0].setString(text);
    // The function found above is called with its owner as `this`, as the
    // host's own call of an owner's function does, without looking it up
    // a second time.
    JS::RootedValue ignored(cx);
    if (!JS_CallFunctionValue(cx, ownerObject, function, args, &ignored)) {
        ScriptingCore::reportPendingException(cx);
        return false;
    }
    return true;
}

}  // namespace pelu
