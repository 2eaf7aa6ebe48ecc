// The global functions every script can rely on: require, log,
// executeScript, forceGC, the platform questions, __restartVM,
// __cleanScript, __isObjectValid and close, plus the __jsc__ helpers.
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lark/base/EngineVersion.h"
#include "lark/base/Log.h"
#include "lark/network/storage/LocalStorage.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBLog.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

constexpr unsigned kEnumerate = JSPROP_ENUMERATE;
constexpr unsigned kReadOnly = JSPROP_READONLY;
constexpr unsigned kPermanent = JSPROP_PERMANENT;

// ToString of a value as UTF-8, up to its first NUL (as the C strings it
// goes into read it); false when the conversion threw (the error pending)
// or the text is longer than a native is given (logged, nothing pending).
bool valueToUtf8(JSContext* cx, JS::HandleValue value, std::string& out) {
    JS::RootedString text(cx, jsb_to_string(cx, value));
    JSConversionBudget budget;
    return text != nullptr && jsb_string_to_c_text(cx, text, budget, &out);
}

bool JSB_core_garbageCollect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS_GC(cx);
    args.rval().setUndefined();
    return true;
}

bool JSB_core_dumpRoot(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

bool jsb_execute_script(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc == 0) {
        return true;
    }
    std::string path;
    if (!valueToUtf8(cx, args[0], path)) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, "jsb_execute_script",
                                   "Error processing arguments");
        return false;
    }
    if (argc == 2 && args[1].isString()) {
        // Only a debug global could be named, and none exists.
        std::string name;
        if (!valueToUtf8(cx, args[1], name)) {
            jsb_report_binding_failure(cx, __FILE__, __LINE__, "jsb_execute_script",
                                       "Error processing arguments");
            return false;
        }
        JS_ReportErrorUTF8(cx, "Invalid global object: %s", name.c_str());
        return false;
    }
    ScriptingCore* host = ScriptingCore::getInstance();
    JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
    host->runScriptFileWithResult(path.c_str(), global, cx, args.rval());
    // A file that threw was reported and its caller goes on; a file the
    // watchdog stopped ends its caller too.
    return !jsb_script_turn_stopped();
}

bool jsb_log_function(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc > 0) {
        std::string text;
        if (valueToUtf8(cx, args[0], text)) {
            jsb_log("%s", text.c_str());
        } else {
            // log never fails a script; a throwing toString is still shown.
            ScriptingCore::getInstance()->reportPendingException(cx);
        }
    }
    return true;
}

bool noArgumentsAllowed(JSContext* cx, unsigned argc, const char* name) {
    if (argc != 0) {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments in %s", name);
        return false;
    }
    return true;
}

bool JSB_getPlatform(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!noArgumentsAllowed(cx, argc, "__getPlatform")) {
        return false;
    }
    const ScriptHostApplication& application = ScriptingCore::getInstance()->getApplication();
    args.rval().setInt32(application.targetPlatform ? application.targetPlatform() : 0);
    return true;
}

bool JSB_getOS(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!noArgumentsAllowed(cx, argc, "__getOS")) {
        return false;
    }
    JSString* text = JS_NewStringCopyZ(cx, "iOS");
    if (text == nullptr) {
        return false;
    }
    args.rval().setString(text);
    return true;
}

bool JSB_getVersion(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!noArgumentsAllowed(cx, argc, "__getVersion")) {
        return false;
    }
    char version[255];
    std::snprintf(version, sizeof version, "%s", lark::engineVersion());
    JSString* text = JS_NewStringCopyZ(cx, version);
    if (text == nullptr) {
        return false;
    }
    args.rval().setString(text);
    return true;
}

bool JSB_core_restartVM(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_PRECONDITION2(argc == 0, cx, false, "wrong number of arguments: %u, was expecting %d", argc, 0);
    // Nothing is torn down under the running script: the director restarts
    // at its next pass and then tells the host.
    lark::Director::getInstance()->restart();
    args.rval().setUndefined();
    return true;
}

bool JSB_cleanScript(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments in JSB_cleanScript");
        return false;
    }
    if (!args[0].isString()) {
        jsb_log_binding_failure_line(__FILE__, __LINE__, "JSB_cleanScript");
        lark::log("Error js file in clean script");
        if (!JS_IsExceptionPending(cx)) {
            JS_ReportErrorUTF8(cx, "Error js file in clean script");
        }
        return false;
    }
    std::string path;
    if (!valueToUtf8(cx, args[0], path)) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, "JSB_cleanScript",
                                   "Error js file in clean script");
        return false;
    }
    ScriptingCore::getInstance()->cleanScript(path.c_str());
    args.rval().setUndefined();
    return true;
}

bool JSB_isObjectValid(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments: %u. Expecting: 1", argc);
        return false;
    }
    bool valid = false;
    if (args[0].isObject()) {
        JSNativeProxy* proxy = jsb_find_proxy_by_script_object(&args[0].toObject());
        valid = proxy != nullptr && proxy->native != nullptr;
    }
    args.rval().setBoolean(valid);
    return true;
}

bool jsb_close(JSContext*, unsigned, JS::Value*) {
    lark::Director::getInstance()->end();
    // A run that failed before (a main.js that did not evaluate) still ends
    // as failed: the client knows.
    const ScriptHostApplication& application = ScriptingCore::getInstance()->getApplication();
    const int status = application.closeStatus ? application.closeStatus() : 0;
    // At once, but not through exit(): the static destructors would tear the
    // script engine down under its helper threads, which still hold its
    // locks. What a game wrote is kept: the store is closed and the output
    // flushed first.
    localStorageFree();
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace

void jsb_register_default_functions(JSContext* cx, JS::HandleObject global) {
    JS::RootedValue lk(cx);
    if (JS_GetProperty(cx, global, "lk", &lk) && lk.isUndefined()) {
        JS::RootedObject namespaceObject(cx, JS_NewPlainObject(cx));
        if (namespaceObject != nullptr) {
            JS_DefineProperty(cx, global, "lk", namespaceObject, kEnumerate);
        }
    }

    JS::RootedObject jsc(cx, JS_NewPlainObject(cx));
    if (jsc != nullptr && JS_DefineProperty(cx, global, "__jsc__", jsc, kEnumerate)) {
        const unsigned fixed = kEnumerate | kReadOnly | kPermanent;
        JS_DefineFunction(cx, jsc, "garbageCollect", JSB_core_garbageCollect, 0, fixed);
        JS_DefineFunction(cx, jsc, "dumpRoot", JSB_core_dumpRoot, 0, fixed);
        JS_DefineFunction(cx, jsc, "executeScript", jsb_execute_script, 1, fixed);
    }

    JS_DefineFunction(cx, global, "require", jsb_execute_script, 1, kPermanent);
    JS_DefineFunction(cx, global, "log", jsb_log_function, 0, kPermanent);
    JS_DefineFunction(cx, global, "executeScript", jsb_execute_script, 1, kReadOnly | kPermanent);
    JS_DefineFunction(cx, global, "forceGC", JSB_core_garbageCollect, 0, kReadOnly | kPermanent);
    JS_DefineFunction(cx, global, "__getPlatform", JSB_getPlatform, 0, kReadOnly | kPermanent);
    JS_DefineFunction(cx, global, "__getOS", JSB_getOS, 0, kReadOnly | kPermanent);
    JS_DefineFunction(cx, global, "__getVersion", JSB_getVersion, 0, kReadOnly | kPermanent);
    JS_DefineFunction(cx, global, "__restartVM", JSB_core_restartVM, 0, kEnumerate | kReadOnly | kPermanent);
    JS_DefineFunction(cx, global, "__cleanScript", JSB_cleanScript, 1, kReadOnly | kPermanent);
    JS_DefineFunction(cx, global, "__isObjectValid", JSB_isObjectValid, 1, kReadOnly | kPermanent);
    JS_DefineFunction(cx, global, "close", jsb_close, 0, kReadOnly | kPermanent);
}
