#include "app/ios/shell/ScriptNotifier.h"

#include <jsapi.h>
// Not RapidJSON's SSE2 scan: in 1.1 it lets control characters through
// unescaped.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/Log.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace pelu {

namespace {

// "a.b.c" -> {"a", "b", "c"}; empty when a segment is empty.
std::vector<std::string> notifierPathSegments(const std::string& path) {
    std::vector<std::string> segments;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type dot = path.find('.', start);
        const std::string segment =
            path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (segment.empty() || segment.find('\0') != std::string::npos) {
            return {};
        }
        segments.push_back(segment);
        if (dot == std::string::npos) {
            return segments;
        }
        start = dot + 1;
    }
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

void writeNotificationJson(rapidjson::StringBuffer& buffer, int code, const std::string& values) {
    const std::string codeText = std::to_string(code);
    if (!needsJsonEscape(values)) {
        // Nothing to escape: the value's bytes go into the buffer as they
        // are, in the layout the writer gives.
        static const char kHead[] = "{\"code\":\"";
        static const char kMiddle[] = "\",\"vals\":\"";
        static const char kTail[] = "\"}";
        const std::pair<const char*, std::size_t> parts[] = {{kHead, sizeof kHead - 1},
                                                             {codeText.data(), codeText.size()},
                                                             {kMiddle, sizeof kMiddle - 1},
                                                             {values.data(), values.size()},
                                                             {kTail, sizeof kTail - 1}};
        for (const auto& part : parts) {
            if (part.second > 0) {
                std::memcpy(buffer.Push(part.second), part.first, part.second);
            }
        }
        return;
    }
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("code");
    writer.String(codeText.c_str(), static_cast<rapidjson::SizeType>(codeText.size()));
    writer.Key("vals");
    writer.String(values.c_str(), static_cast<rapidjson::SizeType>(values.size()));
    writer.EndObject();
}

// The script string of the notification's JSON; null (nothing pending)
// when the values are not UTF-8.
JSString* notificationString(JSContext* cx, int code, const std::string& values) {
    rapidjson::StringBuffer buffer(nullptr, values.size() + 40);
    writeNotificationJson(buffer, code, values);
    JSString* text = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(buffer.GetString(), buffer.GetSize()));
    if (text == nullptr) {
        JS_ClearPendingException(cx);
    }
    return text;
}

}  // namespace

std::string ScriptNotifier::jsonText(int code, const std::string& values) {
    rapidjson::StringBuffer buffer(nullptr, values.size() + 40);
    writeNotificationJson(buffer, code, values);
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool ScriptNotifier::deliver(const std::string& functionPath, int code, const std::string& values) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host == nullptr || !host->isLive() || host->getGlobalContext() == nullptr) {
        lark::log("#callback: no script host to deliver to");
        return false;
    }
    const std::vector<std::string> segments = notifierPathSegments(functionPath);
    if (segments.empty()) {
        lark::log("#callback: the function name is malformed (%zu bytes)", functionPath.size());
        return false;
    }
    JSContext* cx = host->getGlobalContext();
    JS::RootedObject global(cx, host->getGlobalObject());
    JSAutoRealm realm(cx, global);
    JS::RootedValue owner(cx, JS::ObjectValue(*global));
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        JS::RootedObject ownerObject(cx, &owner.toObject());
        JS::RootedValue next(cx);
        if (!JS_GetProperty(cx, ownerObject, segments[i].c_str(), &next)) {
            ScriptingCore::reportPendingException(cx);
            return false;
        }
        if (!next.isObject()) {
            lark::log("#callback: %s does not lead to a function", functionPath.c_str());
            return false;
        }
        owner.set(next);
    }
    {
        JS::RootedObject ownerObject(cx, &owner.toObject());
        JS::RootedValue function(cx);
        if (!JS_GetProperty(cx, ownerObject, segments.back().c_str(), &function)) {
            ScriptingCore::reportPendingException(cx);
            return false;
        }
        if (!function.isObject() || !JS::IsCallable(&function.toObject())) {
            lark::log("#callback: %s is not a function", functionPath.c_str());
            return false;
        }
    }
    JS::RootedString text(cx, notificationString(cx, code, values));
    if (!text) {
        // Bytes that are not UTF-8 make no platform string: the value
        // arrives as the platform's nil prints.
        text = notificationString(cx, code, "(null)");
        if (!text) {
            return false;
        }
    }
    JS::RootedValueArray<1> args(cx);
    args[0].setString(text);
    return host->callFunctionOfOwner(owner, segments.back().c_str(), args);
}

}  // namespace pelu
