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

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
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

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

// Whether a byte of the eight is `value`.
bool wordHasByte(uint64_t word, unsigned char value) {
    const uint64_t x = word ^ (kOnes * value);
    return ((x - kOnes) & ~x & kHighs) != 0;
}

// Whether a byte of the eight needs escaping in a JSON string: a quote, a
// backslash or a control character (those at 0x80 and above are never
// below 0x20).
bool wordNeedsEscape(uint64_t word) {
    return ((word - kOnes * 0x20) & ~word & kHighs) != 0 || wordHasByte(word, '"') || wordHasByte(word, '\\');
}

bool byteNeedsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// Whether any byte of the text needs escaping, eight bytes at a time.
bool needsJsonEscape(const std::string& text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (wordNeedsEscape(word)) {
            return true;
        }
    }
    for (; i < text.size(); ++i) {
        if (byteNeedsEscape(static_cast<unsigned char>(text[i]))) {
            return true;
        }
    }
    return false;
}

// Copies the text to `out` and answers whether it is ASCII with nothing to
// escape (the usual values: codes, numbers, percent-encoded texts), in one
// pass; when it is not, what was copied is of no use.
bool copyPlainAscii(const std::string& text, unsigned char* out) {
    const char* in = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time (every x86-64), judged every sixty-four.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i belowSpace = _mm_set1_epi8(0x1f);
    const auto copyBlock = [&](std::size_t at, __m128i* special, __m128i* any) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), bytes);
        // Unsigned "byte <= 0x1f" as "min(byte, 0x1f) == byte".
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, belowSpace), bytes);
        *special =
            _mm_or_si128(*special, _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(bytes, quote),
                                                                      _mm_cmpeq_epi8(bytes, backslash))));
        *any = _mm_or_si128(*any, bytes);
    };
    for (; i + 64 <= size; i += 64) {
        __m128i special = _mm_setzero_si128();
        __m128i any = _mm_setzero_si128();
        copyBlock(i, &special, &any);
        copyBlock(i + 16, &special, &any);
        copyBlock(i + 32, &special, &any);
        copyBlock(i + 48, &special, &any);
        // A set high bit in `any` is a byte above ASCII.
        if ((_mm_movemask_epi8(special) | _mm_movemask_epi8(any)) != 0) {
            return false;
        }
    }
#endif
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        std::memcpy(out + i, &word, 8);
        if ((word & kHighs) != 0 || wordNeedsEscape(word)) {
            return false;
        }
    }
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        out[i] = c;
        if (c >= 0x80 || byteNeedsEscape(c)) {
            return false;
        }
    }
    return true;
}

constexpr char kJsonHead[] = "{\"code\":\"";
constexpr char kJsonMiddle[] = "\",\"vals\":\"";
constexpr char kJsonTail[] = "\"}";

// The size of the JSON text of values with nothing to escape.
std::size_t plainJsonSize(std::size_t codeSize, std::size_t valuesSize) {
    return sizeof kJsonHead - 1 + codeSize + sizeof kJsonMiddle - 1 + valuesSize + sizeof kJsonTail - 1;
}

// The text before the values and after them, as the writer lays them out;
// each returns where it ended.
template <typename Char>
Char* writeJsonHead(Char* out, const char* code, std::size_t codeSize) {
    std::memcpy(out, kJsonHead, sizeof kJsonHead - 1);
    out += sizeof kJsonHead - 1;
    std::memcpy(out, code, codeSize);
    out += codeSize;
    std::memcpy(out, kJsonMiddle, sizeof kJsonMiddle - 1);
    return out + sizeof kJsonMiddle - 1;
}

template <typename Char>
Char* writeJsonTail(Char* out) {
    std::memcpy(out, kJsonTail, sizeof kJsonTail - 1);
    return out + sizeof kJsonTail - 1;
}

// The JSON text as RapidJSON's writer gives it (values to escape).
std::string escapedJson(const char* code, std::size_t codeSize, const std::string& values) {
    rapidjson::StringBuffer buffer(nullptr, values.size() + 40);
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("code");
    writer.String(code, static_cast<rapidjson::SizeType>(codeSize));
    writer.Key("vals");
    writer.String(values.c_str(), static_cast<rapidjson::SizeType>(values.size()));
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// A script string of UTF-8 text; null (nothing pending) when it is not
// UTF-8.
JSString* utf8String(JSContext* cx, const std::string& json) {
    JSString* text = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(json.data(), json.size()));
    if (text == nullptr) {
        JS_ClearPendingException(cx);
    }
    return text;
}

// A buffer a script string may take over (the engine frees it).
JS::UniqueLatin1Chars newStringBuffer(std::size_t length) {
    return JS::UniqueLatin1Chars(js_pod_arena_malloc<JS::Latin1Char>(js::StringBufferArena, length));
}

}  // namespace

NotificationJson::NotificationJson(int code, const std::string& values) : _code(code) {
    char codeText[16];
    const std::size_t codeSize =
        static_cast<std::size_t>(std::to_chars(codeText, codeText + sizeof codeText, code).ptr - codeText);
    const std::size_t size = plainJsonSize(codeSize, values.size());
    _ascii = newStringBuffer(size);
    if (_ascii) {
        JS::Latin1Char* valuesStart = writeJsonHead(_ascii.get(), codeText, codeSize);
        if (copyPlainAscii(values, valuesStart)) {
            writeJsonTail(valuesStart + values.size());
            _asciiLength = size;
            return;
        }
        _ascii.reset();
    }
    if (needsJsonEscape(values)) {
        // RapidJSON escapes only to ASCII, so the text stays UTF-8 as the
        // values were.
        _utf8 = escapedJson(codeText, codeSize, values);
        return;
    }
    _utf8.resize(size);
    char* valuesStart = writeJsonHead(&_utf8[0], codeText, codeSize);
    std::memcpy(valuesStart, values.data(), values.size());
    writeJsonTail(valuesStart + values.size());
}

NotificationJson::NotificationJson(const NotificationJson& other)
    : _code(other._code), _asciiLength(other._asciiLength), _utf8(other._utf8) {
    if (other._ascii) {
        _ascii = newStringBuffer(other._asciiLength);
        if (_ascii) {
            std::memcpy(_ascii.get(), other._ascii.get(), other._asciiLength);
        } else {
            _utf8.assign(reinterpret_cast<const char*>(other._ascii.get()), other._asciiLength);
            _asciiLength = 0;
        }
    }
}

NotificationJson& NotificationJson::operator=(const NotificationJson& other) {
    if (this != &other) {
        *this = NotificationJson(other);
    }
    return *this;
}

std::string NotificationJson::text() const {
    return _ascii ? std::string(reinterpret_cast<const char*>(_ascii.get()), _asciiLength) : _utf8;
}

JSString* NotificationJson::takeScriptString(JSContext* cx) {
    if (_ascii) {
        // On failure the engine has freed the buffer.
        JSString* text = JS_NewLatin1String(cx, std::move(_ascii), _asciiLength);
        _asciiLength = 0;
        if (text == nullptr) {
            JS_ClearPendingException(cx);
        }
        return text;
    }
    JSString* text = utf8String(cx, _utf8);
    _utf8.clear();
    return text;
}

std::string ScriptNotifier::jsonText(int code, const std::string& values) {
    return NotificationJson(code, values).text();
}

bool ScriptNotifier::deliver(const std::string& functionPath, int code, const std::string& values) {
    NotificationJson json(code, values);
    return deliverJson(functionPath, json);
}

bool ScriptNotifier::deliverJson(const std::string& functionPath, NotificationJson& json) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host == nullptr || !host->isLive() || host->getGlobalContext() == nullptr) {
        lark::log("#callback: no script host to deliver to");
        return false;
    }
    // Finding the function may run a getter: no script after a stop.
    if (host->isScriptTurnStopped()) {
        lark::log("#callback: notification %d not delivered: a script was stopped earlier in the turn",
                  json.code());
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
        if (!jsb_get_utf8_property(cx, ownerObject, segment, &next)) {
            ScriptingCore::reportPendingException(cx);
            return false;
        }
        if (!next.isObject()) {
            lark::log("#callback: %s does not lead to a function", lark::printableName(functionPath).c_str());
            return false;
        }
        owner.set(next);
        start = dot + 1;
    }
    const std::string functionName = functionPath.substr(start);
    JS::RootedObject ownerObject(cx, &owner.toObject());
    JS::RootedValue function(cx);
    if (!jsb_get_utf8_property(cx, ownerObject, functionName, &function)) {
        ScriptingCore::reportPendingException(cx);
        return false;
    }
    if (!function.isObject() || !JS::IsCallable(&function.toObject())) {
        lark::log("#callback: %s is not a function", lark::printableName(functionPath).c_str());
        return false;
    }
    JS::RootedString text(cx, json.takeScriptString(cx));
    if (!text) {
        // Bytes that are not UTF-8 make no platform string: the value
        // arrives as the platform's nil prints.
        text = NotificationJson(json.code(), "(null)").takeScriptString(cx);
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
    return host->callFunction(owner, function, args, &ignored);
}

}  // namespace pelu
