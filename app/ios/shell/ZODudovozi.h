// The command bridge between scripts and the platform. Scripts call
// jsCall: (through JavaScriptObjCBridge) with one text of fields separated
// by "#@$", field 0 a command number; the bridge performs that command's
// one operation on the platform-operations object (or on ZODudovoziID, or
// itself) and replies its text at once. Results that come later travel
// back as notifications: callback(code, values) from any thread queues a
// call of the script function command 5 named, on the main thread, with
// the JSON text {"code":"<code>","vals":"<values>"} (ScriptNotifier.h).
//
// The first target given stays for the life of the process. Main thread,
// except callback, which any thread may call.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ios/shell/BridgeTypes.h"

class BaseSDKFuncs;
class RootViewController;

class ZODudovozi {
public:
    static constexpr const char* kFieldSeparator = "#@$";

    // Null text (a script's null) replies "".
    static pelu::BridgeReply jsCall(const std::string* text);
    static pelu::BridgeReply jsCall(const std::string& text) { return jsCall(&text); }

    static void callback(int code, const std::string& values);
    static void callback(int code, std::string&& values);
    static void callback(int code, const char* values) { callback(code, std::string(values)); }
    static void callback(int code) { callback(code, std::string()); }

    static BaseSDKFuncs* target(BaseSDKFuncs* object);
    static void setUIViewController(RootViewController* controller, BaseSDKFuncs* object);
    static void initSDKFuncs();
    static RootViewController* viewController();

    static std::optional<std::vector<std::string>> strToList(const std::string* text);
    static std::string pkgParamsToStr(const std::vector<std::string>& fields);

    // Ends the process at once (no clean-up), through the exit function.
    static void doExit();
    // Tests replace how the process ends; null restores _exit.
    static void setExitFunction(std::function<void()> exitFunction);

    // A text's integer value as the platform reads it: leading white space,
    // an optional sign, the digits up to the first other character (none:
    // 0); values beyond 32 bits are held at INT32_MAX / INT32_MIN.
    static int32_t intValueOf(const std::string& text);

    // The name command 5 stored (empty when none).
    static std::string callbackFunctionName();
    // Enters jsCall: into JavaScriptObjCBridge's registry.
    static void registerWithScriptBridge();

    // A log line per command ("#jsCall:<number>, <text>") and per delivered
    // notification ("#callback <code> (<size> bytes of JSON) to <function>"); off
    // unless the environment sets LARK_BRIDGE_TRACE.
    static void setTraceEnabled(bool enabled);

    // Tests: no target, no controller, no function name.
    static void reset();
};
