#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"

#include <js/PropertySpec.h>

#include "lark/core/Log.h"
#include "lark/core/Ref.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

constexpr unsigned kEnumerable = JSPROP_ENUMERATE | JSPROP_PERMANENT;
constexpr unsigned kReadOnly = JSPROP_READONLY | JSPROP_PERMANENT;
constexpr unsigned kPermanent = JSPROP_PERMANENT;

// The record of a live Ref bound to `this`, or null.
JSNativeProxy* thisRefProxy(const JS::CallArgs& args) {
    if (!args.thisv().isObject()) {
        return nullptr;
    }
    JSNativeProxy* proxy = jsb_find_proxy_by_script_object(&args.thisv().toObject());
    return proxy != nullptr && proxy->native != nullptr ? proxy : nullptr;
}

const JSFunctionSpec kRefCountFunctions[] = {JS_FN("retain", js_lark_retain, 0, kEnumerable),
                                             JS_FN("release", js_lark_release, 0, kEnumerable), JS_FS_END};

// Engine classes whose objects scripts keep across frames.
const char* const kRetainableTypes[] = {
    "lark::Node",          "lark::EventListener", "lark::Touch",  "lark::GLProgram", "lark::Scheduler",
    "lark::ActionManager", "lark::Texture2D",     "lark::Action", "lark::Animation", "lark::SpriteFrame"};

const JSFunctionSpec kConsoleFunctions[] = {JS_FN("log", js_console_log, 1, kPermanent), JS_FS_END};
const JSFunctionSpec kGlobalFunctions[] = {JS_FN("garbageCollect", js_lark_garbageCollect, 1, kReadOnly),
                                           JS_FS_END};

}  // namespace

bool js_lark_retain(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSNativeProxy* proxy = thisRefProxy(args);
    JSB_PRECONDITION2(proxy != nullptr, cx, false, "js_lark_retain : Invalid Native Object");
    static_cast<lark::Ref*>(proxy->native)->retain();
    ++proxy->scriptRetains;
    args.rval().setUndefined();
    return true;
}

bool js_lark_release(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSNativeProxy* proxy = thisRefProxy(args);
    JSB_PRECONDITION2(proxy != nullptr, cx, false, "js_lark_release : Invalid Native Object");
    // Releasing what the script never retained would free an object the
    // engine (or the autorelease pool) still owns.
    JSB_PRECONDITION2(proxy->scriptRetains > 0, cx, false,
                      "js_lark_release : release without a matching retain");
    --proxy->scriptRetains;
    // The last release deletes the native, and with it this record.
    static_cast<lark::Ref*>(proxy->native)->release();
    args.rval().setUndefined();
    return true;
}

bool js_console_log(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 1) {
        return jsb_no_matching_overload(cx, "js_console_log");
    }
    std::string text;
    if (jsval_to_std_string(cx, args[0], &text)) {
        lark::log("%s", text.c_str());
    } else {
        // A value without text is not the script's error: say so and go on.
        JS_ClearPendingException(cx);
        lark::log("js_console_log : Error processing arguments");
    }
    args.rval().setUndefined();
    return true;
}

bool js_lark_garbageCollect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS_GC(cx);
    args.rval().setUndefined();
    return true;
}

void jsb_install_functions(JSContext* cx, JS::HandleObject owner, const JSFunctionSpec* specs) {
    if (owner == nullptr) {
        return;
    }
    for (const JSFunctionSpec* spec = specs; spec->name.string() != nullptr; ++spec) {
        if (!JS_DefineFunction(cx, owner, spec->name.string(), spec->call.op, spec->nargs, spec->flags)) {
            JS_ClearPendingException(cx);
            lark::log("jsb: could not install %s", spec->name.string());
        }
    }
}

void register_lark_js_core(JSContext* cx, JS::HandleObject global) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (cx == nullptr || global == nullptr || host == nullptr) {
        return;
    }
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    JS::RootedObject jsb(cx, jsb_get_or_create_namespace(cx, global, "jsb"));
    if (jsb != nullptr) {
        jsb_register_finalize_hook_classes(cx, jsb);
    }
    for (const char* typeName : kRetainableTypes) {
        JSTypeClass* typeClass = host->findTypeClass(typeName);
        JS::RootedObject proto(cx, typeClass != nullptr ? typeClass->proto.get() : nullptr);
        jsb_install_functions(cx, proto, kRefCountFunctions);
    }
    if (lk != nullptr) {
        JS::RootedObject math(cx, jsb_get_or_create_property_object(cx, lk, "math"));
        (void)math;
    }
    JS::RootedObject console(cx, jsb_get_or_create_property_object(cx, global, "console"));
    jsb_install_functions(cx, console, kConsoleFunctions);
    jsb_install_functions(cx, global, kGlobalFunctions);
}
