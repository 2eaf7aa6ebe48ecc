#include "lark/scripting/js-bindings/manual/bridge/JSBObjCBridge.h"

#include <js/Object.h>
#include <js/PropertySpec.h>
#include <js/String.h>

#include <cstring>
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

// How long a text (an argument or an answer) a bridge object keeps for the
// next call.
constexpr std::size_t kKeptTextBytes = 4096;

// Whether a text is no longer than a native is given: judged by its
// length before its characters are copied (or a rope flattened), as every
// conversion does (logged when not).
bool textAdmitted(JSString* text) {
    JSConversionBudget budget;
    return budget.admitTextLength(JS_GetStringLength(text));
}

// One script argument as the platform boxes it, written over `boxed`;
// false for an object (or a symbol), which the bridge cannot pass.
bool boxArgument(JSContext* cx, JS::HandleValue value, JSBBridgeObject* boxed) {
    if (value.isObject()) {
        return false;
    }
    if (value.isString()) {
        if (!textAdmitted(value.toString())) {
            return false;
        }
        // The usual argument, a short ASCII text (a command), is copied
        // straight from the string's characters into the kept box.
        JSLinearString* linear = JS_EnsureLinearString(cx, value.toString());
        if (linear == nullptr) {
            return false;
        }
        if (JS::LinearStringHasLatin1Chars(linear)) {
            JS::AutoCheckCannotGC noGC;
            const JS::Latin1Char* chars = JS::GetLatin1LinearStringChars(noGC, linear);
            const size_t length = JS::GetLinearStringLength(linear);
            unsigned char any = 0;
            for (size_t i = 0; i < length; ++i) {
                any |= chars[i];
            }
            if (any < 0x80) {
                boxed->assignString(reinterpret_cast<const char*>(chars), length);
                return true;
            }
        }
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

// A class or method name as text; *named false when it cannot be a
// platform name (it holds a NUL). Names are short and ASCII, so they are
// copied straight from the string's characters; anything else goes
// through the full conversion.
bool nameText(JSContext* cx, JS::HandleValue value, std::string* text, bool* named) {
    if (!value.isString()) {
        // Anything but a string names no class.
        return true;
    }
    if (!textAdmitted(value.toString())) {
        // Far longer than any name.
        *named = false;
        return true;
    }
    JSLinearString* linear = JS_EnsureLinearString(cx, value.toString());
    if (linear == nullptr) {
        return false;
    }
    if (JS::LinearStringHasLatin1Chars(linear)) {
        JS::AutoCheckCannotGC noGC;
        const JS::Latin1Char* chars = JS::GetLatin1LinearStringChars(noGC, linear);
        const size_t length = JS::GetLinearStringLength(linear);
        bool ascii = true;
        for (size_t i = 0; i < length && ascii; ++i) {
            ascii = chars[i] != 0 && chars[i] < 0x80;
        }
        if (ascii) {
            text->assign(reinterpret_cast<const char*>(chars), length);
            return true;
        }
    }
    if (!jsval_to_std_string_whole(cx, value, text)) {
        return false;
    }
    *named = *named && text->find('\0') == std::string::npos;
    return true;
}

// Whether a script value is the string `text` by its characters (compared
// without making a copy of it); then it becomes `known`.
bool nameIsByCharacters(JSContext* cx, JS::HandleValue value, const std::string& text,
                        JS::PersistentRooted<JSString*>& known) {
    // The length first: a string of another length is never flattened.
    if (!value.isString() || JS_GetStringLength(value.toString()) != text.size()) {
        return false;
    }
    JSLinearString* linear = JS_EnsureLinearString(cx, value.toString());
    if (linear == nullptr || !JS::LinearStringHasLatin1Chars(linear) ||
        JS::GetLinearStringLength(linear) != text.size()) {
        JS_ClearPendingException(cx);
        return false;
    }
    {
        JS::AutoCheckCannotGC noGC;
        if (std::memcmp(JS::GetLatin1LinearStringChars(noGC, linear), text.data(), text.size()) != 0) {
            return false;
        }
    }
    known = value.toString();
    return true;
}

// Whether a script value is the string `text`: at once when it is the very
// string `known` that named it last.
inline bool nameIs(JSContext* cx, JS::HandleValue value, const std::string& text,
                   JS::PersistentRooted<JSString*>& known) {
    return (value.isString() && value.toString() == known.get()) ||
           nameIsByCharacters(cx, value, text, known);
}

// Whether the kept list's first box already holds the first argument: the
// very script string it was last boxed from (strings cannot change). A box
// made again since (emptied, or filled from another value) is not a string
// box, or its string was recorded.
bool firstArgumentIsKept(const JavaScriptObjCBridge* bridge, JS::HandleValue value,
                         const JSBBridgeObject& box) {
    return value.isString() && value.toString() == bridge->firstArgumentString.get() &&
           box.kind() == JSBBridgeObject::Kind::kString;
}

// The script arguments (from the third on) boxed into `arguments`, which
// is the bridge object's kept list or a list of a nested call's own; false
// at the first one the platform cannot take (the list then holds those
// before it). Inlined into both calls: it runs on every bridge call.
[[gnu::always_inline]] inline bool boxArguments(JSContext* cx, const JS::CallArgs& args,
                                                JavaScriptObjCBridge* bridge,
                                                std::vector<JSBBridgeObject>& arguments) {
    const unsigned argc = args.length();
    arguments.resize(argc - 2);
    const bool keptList = &arguments == &bridge->arguments;
    for (unsigned i = 2; i < argc; ++i) {
        JSBBridgeObject& box = arguments[i - 2];
        if (i == 2 && keptList && firstArgumentIsKept(bridge, args[i], box)) {
            continue;
        }
        if (!boxArgument(cx, args[i], &box)) {
            arguments.resize(i - 2);
            return false;
        }
        if (keptList && box.text().capacity() > kKeptTextBytes) {
            bridge->argumentsHoldLongText = true;
        }
        if (i == 2 && keptList) {
            bridge->firstArgumentString = args[i].isString() ? args[i].toString() : nullptr;
        }
    }
    return true;
}

// A method whose parameters all take objects and which answers an object:
// strings and numbers always fit it, so a call passing only those has
// nothing to refuse.
bool takesAndAnswersObjects(const JSBBridgeMethod& method) {
    for (const JSBBridgeParameter parameter : method.parameters) {
        if (parameter != JSBBridgeParameter::kObject) {
            return false;
        }
    }
    return method.returnType == "@";
}

// Remembers the method a call found, with its names.
void rememberMethod(JavaScriptObjCBridge* bridge, const JS::CallArgs& args, const JSBBridgeCall& call,
                    uint64_t generation) {
    bridge->lastClass = call.className();
    bridge->lastSelector = call.methodName();
    bridge->lastClassString = args[0].toString();
    bridge->lastSelectorString = args[1].toString();
    bridge->lastMethod = call.foundMethod();
    bridge->lastMethodTakesAndAnswersObjects = takesAndAnswersObjects(*call.foundMethod());
    bridge->lastGeneration = generation;
}

// The script string of a text result; the last one again when the text is
// the same.
JS::Value resultText(JSContext* cx, JavaScriptObjCBridge* bridge, const std::string& text) {
    if (bridge->lastResultString.get() != nullptr && text == bridge->lastResult) {
        return JS::StringValue(bridge->lastResultString.get());
    }
    const JS::Value value = c_string_to_jsval(cx, text.data(), text.size());
    if (value.isString() && text.size() <= kKeptTextBytes) {
        bridge->lastResult = text;
        bridge->lastResultString = value.toString();
    }
    return value;
}

// A result as the script receives it: read from the method's result by
// its kind. Inlined into both calls, like boxArguments.
[[gnu::always_inline]] inline JS::Value resultValue(JSContext* cx, JavaScriptObjCBridge* bridge,
                                                    JSBBridgeCall::ResultKind kind,
                                                    const JSBBridgeObject& result) {
    switch (kind) {
        case JSBBridgeCall::ResultKind::kInteger:
            return JS::Int32Value(result.intValue());
        case JSBBridgeCall::ResultKind::kFloat:
            return JS::DoubleValue(JS::CanonicalizeNaN(static_cast<double>(result.floatValue())));
        case JSBBridgeCall::ResultKind::kBoolean:
            return JS::BooleanValue(result.boolValue());
        case JSBBridgeCall::ResultKind::kString:
            return resultText(cx, bridge, result.text());
        case JSBBridgeCall::ResultKind::kNone:
            break;
    }
    return JS::NullValue();
}

// The class record of bridge objects (kept for the process).
const JSClass* bridgeClass() {
    static const JSClass* const s_class = jsb_new_bound_class(kBridgeTypeName);
    return s_class;
}

// Only an object of the bridge's own class: no other native can stand
// behind it. Bound classes carry their native in a slot, so this costs no
// lookup.
JavaScriptObjCBridge* thisBridge(const JS::CallArgs& args) {
    if (!args.thisv().isObject() || JS::GetClass(&args.thisv().toObject()) != bridgeClass()) {
        return nullptr;
    }
    return static_cast<JavaScriptObjCBridge*>(jsb_bound_native_of(&args.thisv().toObject()));
}

// Marks the bridge object's argument list taken for one call.
class ArgumentsInUse {
public:
    ArgumentsInUse(JavaScriptObjCBridge* bridge, bool taken) : _bridge(taken ? bridge : nullptr) {
        if (_bridge != nullptr) {
            _bridge->argumentsInUse = true;
        }
    }
    ~ArgumentsInUse() {
        if (_bridge != nullptr) {
            // The boxes stay for the next call, unless one holds a text
            // too long to keep around.
            if (_bridge->argumentsHoldLongText) {
                _bridge->arguments.clear();
                _bridge->argumentsHoldLongText = false;
            }
            _bridge->argumentsInUse = false;
        }
    }
    ArgumentsInUse(const ArgumentsInUse&) = delete;
    ArgumentsInUse& operator=(const ArgumentsInUse&) = delete;

private:
    JavaScriptObjCBridge* _bridge;
};

// The usual call, to the method the last call found when it takes and
// answers objects and the script passes as many strings and numbers as it
// has parameters: run at once, as the general path would run it, without a
// call record. False, with nothing run, for any other call.
bool callKnownObjectMethod(JSContext* cx, const JS::CallArgs& args, JavaScriptObjCBridge* bridge,
                           const JSBBridgeMethod& method) {
    if (!bridge->lastMethodTakesAndAnswersObjects || bridge->argumentsInUse ||
        args.length() - 2 != method.parameters.size()) {
        return false;
    }
    for (unsigned i = 2; i < args.length(); ++i) {
        if (!args[i].isString() && !args[i].isNumber()) {
            return false;
        }
    }
    ArgumentsInUse inUse(bridge, true);
    if (!boxArguments(cx, args, bridge, bridge->arguments)) {
        return false;
    }
    const JSBBridgeObject result = method.call(bridge->arguments);
    args.rval().set(resultValue(cx, bridge, JSBBridgeCall::objectKind(result), result));
    return true;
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
    auto* native = new JavaScriptObjCBridge(cx);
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
    JavaScriptObjCBridge* bridge = thisBridge(args);
    if (bridge == nullptr) {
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
    // The method the last call found, when these are its names and the
    // registry is as it was; else the names as whole texts, so a NUL
    // inside a name cannot shorten it into another.
    const uint64_t generation = JSBBridgeRegistry::getInstance().generation();
    const JSBBridgeMethod* known =
        bridge->lastMethod != nullptr && bridge->lastGeneration == generation &&
                nameIs(cx, args[0], bridge->lastClass, bridge->lastClassString) &&
                nameIs(cx, args[1], bridge->lastSelector, bridge->lastSelectorString)
            ? bridge->lastMethod
            : nullptr;
    if (known != nullptr && callKnownObjectMethod(cx, args, bridge, *known)) {
        return true;
    }
    JSBBridgeCall call;
    bool named = true;
    if (known == nullptr) {
        std::string classText;
        std::string methodText;
        if (!nameText(cx, args[0], &classText, &named) || !nameText(cx, args[1], &methodText, &named)) {
            return false;
        }
        call = JSBBridgeCall(std::move(classText), std::move(methodText));
    }
    // The bridge object's own list, kept between calls with its boxes so a
    // call allocates none and a repeated argument is not copied again; a
    // call made from inside a bridged method uses a list of its own.
    std::vector<JSBBridgeObject> ownList;
    std::vector<JSBBridgeObject>& arguments = bridge->argumentsInUse ? ownList : bridge->arguments;
    ArgumentsInUse inUse(bridge, &arguments == &bridge->arguments);
    if (!boxArguments(cx, args, bridge, arguments)) {
        call.fail(JSBBridgeCall::kUnsupportedType);
    }
    // Arguments are judged first: an object argument is -1 whatever the
    // names.
    if (!named) {
        call.fail(JSBBridgeCall::kNamesMissing);
    }
    if (known == nullptr && call.foundMethod() == nullptr && call.errorCode() == 0) {
        call.invoke(arguments);
        if (call.foundMethod() != nullptr) {
            // Found only by names that are strings.
            rememberMethod(bridge, args, call, generation);
        }
    } else if (known != nullptr) {
        call.invokeMethod(*known, arguments);
    }
    if (call.errorCode() != 0) {
        JS_ReportErrorUTF8(cx, "js_lark_JSObjCBridge : call result code: %d", call.errorCode());
        return false;
    }
    args.rval().set(resultValue(cx, bridge, call.resultKind(), call.result()));
    return true;
}

void register_javascript_objc_bridge(JSContext* cx, JS::HandleObject global) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host == nullptr) {
        return;
    }
    const JSClass* jsClass = bridgeClass();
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
