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
// Main thread only.
#pragma once

#include <string>

namespace pelu {

class ScriptNotifier {
public:
    // The JSON text scripts receive.
    static std::string jsonText(int code, const std::string& values);

    // Calls the function the path names with the JSON text of `code` and
    // `values` (values that are not UTF-8 arrive as "(null)"); false (with a
    // log line) when there is no live script host, the path is malformed or
    // does not lead to a function, or the call threw (the host reports the
    // error).
    static bool deliver(const std::string& functionPath, int code, const std::string& values);
    // The same with the JSON text of `code` and the values already written
    // (jsonText): a notification queued on another thread is written there
    // once, instead of its values being copied for the queue.
    static bool deliverJson(const std::string& functionPath, int code, const std::string& json);
};

}  // namespace pelu
