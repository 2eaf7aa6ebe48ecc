#include "lark/scripting/js-bindings/manual/bridge/JSBObjCBridge.h"

#include <js/Object.h>
#include <js/PropertySpec.h>

#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/JSBClassKinds.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/scripting/js-bindings/manual/bridge/JSBBridgeCall.h"

namespace {

constexpr const char* kBridgeTypeName = "JavaScriptObjCBridge";

// One script argument as the platform boxes it; false for an object (or a
// symbol), which the bridge cannot pass.
bool boxArgument(JSContext* cx, JS::HandleValue value, JSBBridgeObject* boxed) {
    if (value.isObject()) {
        return false;
    }
    if (value.isString()) {
        std::string text;
        if (!jsval_to_std_string_whole(cx, value, &text)) {
            return false;
        }
        *boxed = JSBBridgeObject::string(std::move(text));
    } else if (value.isNumber()) {
        // numberWithFloat: of the value widened to double.
        *boxed = JSBBridgeObject::number('f', static_cast<float>(value.toNumber()));
    } else if (value.isBoolean()) {
        *boxed = JSBBridgeObject::boolean(value.toBoolean());
    } else if (value.isNullOrUndefined()) {
        *boxed = JSBBridgeObject::nil();
    } else {
        // Symbols and big integers have no platform form either.
        return false;
    }
    return true;
}

void setResult(JSContext* cx, const JSBBridgeCall& call, JS::MutableHandleValue result) {
    switch (call.resultKind()) {
        case JSBBridgeCall::ResultKind::kInteger:
            result.setInt32(call.intResult());
            break;
        case JSBBridgeCall::ResultKind::kFloat:
            result.setDouble(JS::CanonicalizeNaN(static_cast<double>(call.floatResult())));
            break;
        case JSBBridgeCall::ResultKind::kBoolean:
            result.setBoolean(call.boolResult());
            break;
        case JSBBridgeCall::ResultKind::kString:
            result.set(std_string_to_jsval(cx, call.stringResult()));
            break;
        case JSBBridgeCall::ResultKind::kNone:
            result.setNull();
            break;
    }
}

// Reached through the class of the script object: no other native can
// stand behind it.
JavaScriptObjCBridge* thisBridge(const JS::CallArgs& args) {
    return static_cast<JavaScriptObjCBridge*>(jsb_this_native_pointer(args, kBridgeTypeName));
}

const JSPropertySpec kBridgeProperties[] = {JS_PSG("__nativeObj", js_get_nativeObj, kJsbEnumerable),
                                            JS_PS_END};

const JSFunctionSpec kBridgeFunctions[] = {
    JS_FN("callStaticMethod", js_lark_JSObjCBridge_callStaticMethod, 0, kJsbEnumerable), JS_FS_END};

}  // namespace

bool js_lark_JSObjCBridge_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ScriptingCore* host = ScriptingCore::getInstance();
    JSTypeClass* typeClass = host != nullptr ? host->findTypeClass(kBridgeTypeName) : nullptr;
    JS::RootedObject object(cx, jsb_new_script_object(cx, typeClass));
    if (object == nullptr) {
        args.rval().setNull();
        return true;
    }
    auto* native = new JavaScriptObjCBridge();
    JSNativeProxy* proxy = jsb_bind_proxy(native, object);
    if (proxy == nullptr) {
        delete native;
        args.rval().setNull();
        return true;
    }
    // A bridge object lives until the host goes: rooted by its record, its
    // native freed with the engine's context.
    host->proxyRegistry()->root(proxy, kBridgeTypeName);
    host->addContextTeardown([native] { delete native; });
    args.rval().setObject(*object);
    return true;
}

bool js_lark_JSObjCBridge_callStaticMethod(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (thisBridge(args) == nullptr) {
        JS_ReportErrorUTF8(cx, "Invalid object call for function %s", "callStaticMethod");
        return false;
    }
    if (argc < 2) {
        // Raised rather than failing silently: a failure without an error
        // would end the whole script uncatchably.
        JS_ReportErrorUTF8(
            cx, "js_lark_JSObjCBridge : wrong number of arguments: %u, was expecting at least 2", argc);
        return false;
    }
    // Strings only (anything else names no class); whole texts, so a NUL
    // inside a name cannot shorten it into another name.
    std::string classText;
    std::string methodText;
    if (args[0].isString() && !jsval_to_std_string_whole(cx, args[0], &classText)) {
        return false;
    }
    if (args[1].isString() && !jsval_to_std_string_whole(cx, args[1], &methodText)) {
        return false;
    }
    JSBBridgeCall call(classText, methodText);
    std::vector<JSBBridgeObject> arguments;
    arguments.reserve(argc - 2);
    for (unsigned i = 2; i < argc; ++i) {
        JSBBridgeObject boxed;
        if (!boxArgument(cx, args[i], &boxed)) {
            call.fail(JSBBridgeCall::kUnsupportedType);
            break;
        }
        arguments.push_back(std::move(boxed));
    }
    if (!call.invoke(std::move(arguments))) {
        JS_ReportErrorUTF8(cx, "js_lark_JSObjCBridge : call result code: %d", call.errorCode());
        return false;
    }
    setResult(cx, call, args.rval());
    return true;
}

void register_javascript_objc_bridge(JSContext* cx, JS::HandleObject global) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host == nullptr) {
        return;
    }
    const JSClass* jsClass = jsb_new_bound_class(kBridgeTypeName);
    JS::RootedObject proto(cx, JS_InitClass(cx, global, nullptr, jsClass, js_lark_JSObjCBridge_constructor, 0,
                                            kBridgeProperties, kBridgeFunctions, nullptr, nullptr));
    if (proto == nullptr) {
        JS_ClearPendingException(cx);
        return;
    }
    host->registerTypeClass(kBridgeTypeName, jsClass, proto, nullptr);
    // Its natives are not Refs: no Ref binding (retain, release) may take
    // them.
    jsbg_class_kinds().add(jsClass, JSBClassKind::kPlain);
}
