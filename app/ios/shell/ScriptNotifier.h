// Delivers one bridge notification to the script function that command 5
// named: the JSON text {"code":"<code>","vals":"<values>"} as its one
// string argument.
//
// The JSON is written by RapidJSON, so any values text (quotes,
// backslashes, line breaks, U+2028, control bytes) arrives intact inside a
// valid JSON string. The function is found by walking the name as a
// property path from the global object ("game.onNative" is the property
// onNative of the global game) and called with its owner as `this`; the
// name is never evaluated, so a name or a value can never run as script.
// Main thread only, except NotificationJson, which any thread may write.
#pragma once

#include <jsapi.h>

#include <cstddef>
#include <string>

namespace pelu {

// A notification's JSON text, written where the notification is raised.
// The usual text (ASCII with nothing to escape) is written straight into a
// buffer that the script string takes over when it is delivered, so the
// text is copied once between the values and the script; any other text
// is kept as UTF-8 and converted then.
class NotificationJson {
public:
    NotificationJson(int code, const std::string& values);
    NotificationJson(const NotificationJson& other);
    NotificationJson& operator=(const NotificationJson& other);
    NotificationJson(NotificationJson&&) noexcept = default;
    NotificationJson& operator=(NotificationJson&&) noexcept = default;
    ~NotificationJson() = default;

    int code() const { return _code; }
    std::size_t size() const { return _ascii ? _asciiLength : _utf8.size(); }
    // The text (a copy; empty once handed to a script string).
    std::string text() const;

    // A script string of the text, which it hands over (the notification
    // keeps none of it); null, with no exception pending, when the text is
    // not UTF-8 or the engine is out of memory.
    JSString* takeScriptString(JSContext* cx);

private:
    int _code;
    JS::UniqueLatin1Chars _ascii;
    std::size_t _asciiLength = 0;
    std::string _utf8;
};

class ScriptNotifier {
public:
    // The JSON text scripts receive.
    static std::string jsonText(int code, const std::string& values);

    // Calls the function the path names with the JSON text of `code` and
    // `values` (values that are not UTF-8 arrive as "(null)"); false (with a
    // log line) when there is no live script host, the path is malformed or
    // does not lead to a function, a script was stopped earlier in the
    // turn (no script runs then), or the call threw (the host reports the
    // error).
    static bool deliver(const std::string& functionPath, int code, const std::string& values);
    // The same with the JSON text already written where the notification
    // was raised (it is handed to the script string).
    static bool deliverJson(const std::string& functionPath, NotificationJson& json);
};

}  // namespace pelu
