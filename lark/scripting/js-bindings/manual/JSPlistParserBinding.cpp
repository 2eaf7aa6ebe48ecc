/*
 * Gives scripts one PlistParser object whose parse method turns a property list into plain data.
 * Registration makes the class if the host does not know the type yet, then puts getInstance on
 * the constructor and parse on the prototype, so the class step has to run first. getInstance
 * finds or makes the script object bound to the delegator's parser. parse hands the text to the
 * delegator, gets JSON back and lets the engine's JSON parser build the result.
 */
#include "lark/scripting/js-bindings/manual/JSPlistParserBinding.h"

#include <js/JSON.h>

#include <string>

#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/JSPlistDelegator.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

constexpr const char* kSAXParserTypeName = "lark::SAXParser";

// Null without a host as well as before the class is registered; registration takes null as the
// sign that the class is still to be made.
JSTypeClass* saxParserTypeClass() {
    ScriptingCore* host = ScriptingCore::getInstance();
    return host != nullptr ? host->findTypeClass(kSAXParserTypeName) : nullptr;
}

// The parser is not reference counted: it lives for the process, so its
// script object stays bound (and rooted by the host's records) until the
// engine goes.
JSObject* wrapSingletonParser(JSContext* cx, lark::SAXParser* parser, const JSTypeClass* typeClass) {
    // An object bound earlier is handed out again, so scripts get the same one from each call
    // while it lives.
    if (JSNativeProxy* proxy = jsb_find_proxy_by_native(parser)) {
        if (proxy->jsobj.get() != nullptr) {
            return proxy->jsobj.get();
        }
    }
    ScriptingCore* host = ScriptingCore::getInstance();
    ProxyRegistry* proxies = host != nullptr ? host->proxyRegistry() : nullptr;
    JS::RootedObject object(cx, jsb_new_script_object(cx, typeClass));
    if (object == nullptr || proxies == nullptr) {
        return nullptr;
    }
    JS::RootedObject marker(cx, JS_NewPlainObject(cx));
    if (marker == nullptr || !JS_DefineProperty(cx, object, "__cppCreated", marker, JSPROP_ENUMERATE)) {
        return nullptr;
    }
    // Binding comes last, so a failure in the steps above leaves no record of a half-made object.
    proxies->root(proxies->bind(parser, object), kSAXParserTypeName);
    return object;
}

bool js_PlistParser_getInstance(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSObject* object =
        wrapSingletonParser(cx, __JSPlistDelegator::getInstance()->getParser(), saxParserTypeClass());
    JSB_PRECONDITION2(object != nullptr, cx, false,
                      "js_PlistParser_getInstance : Error processing arguments");
    args.rval().setObject(*object);
    return true;
}

// The receiver is not looked at: the work goes to the single delegator whatever object the method
// is called on.
bool js_PlistParser_parse(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, "js_PlistParser_parse", argc, 1);
    }
    std::string text;
    JSB_PRECONDITION2(jsval_to_std_string(cx, args[0], &text), cx, false, "Error processing arguments");
    // The JSON text has no raw line feed: the writer escapes control
    // characters and texts carry theirs as spaces already.
    const std::string json = __JSPlistDelegator::getInstance()->parseText(text);
    JS::RootedString jsonString(cx, JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(json.data(), json.size())));
    JS::RootedValue result(cx);
    // The empty text is the delegator's sign of a refused document and is caught before the JSON
    // parser sees it.
    if (jsonString == nullptr || json.empty() || !JS_ParseJSON(cx, jsonString, &result)) {
        // Drops the engine's own error, such as a syntax error, so that the script gets the
        // binding's message instead.
        JS_ClearPendingException(cx);
        JSB_PRECONDITION2(false, cx, false, "js_PlistParser_parse : parse error");
    }
    args.rval().set(result);
    return true;
}

// Made only when the engine's own class registration has not made it; the
// single instance comes from getInstance.
bool js_lark_SAXParser_constructor(JSContext* cx, unsigned, JS::Value*) {
    JS_ReportErrorUTF8(cx, "js_lark_SAXParser_constructor : use PlistParser.getInstance()");
    return false;
}

}  // namespace

void jsb_register_plist_parser_class(JSContext* cx, JS::HandleObject lk) {
    // Makes a second registration harmless: once the type is known, nothing is made again.
    if (lk == nullptr || saxParserTypeClass() != nullptr) {
        return;
    }
    JSBClassSpec spec;
    spec.name = "PlistParser";
    spec.typeName = kSAXParserTypeName;
    spec.isRef = false;
    spec.constructor = js_lark_SAXParser_constructor;
    JS::RootedObject noParent(cx);
    jsb_register_class(cx, lk, "lk", spec, noParent);
}

void jsb_install_plist_parser_functions(JSContext* cx, JS::HandleObject lk) {
    JSTypeClass* typeClass = saxParserTypeClass();
    JS::RootedValue constructor(cx);
    if (lk == nullptr || typeClass == nullptr || !JS_GetProperty(cx, lk, "PlistParser", &constructor) ||
        !constructor.isObject()) {
        return;
    }
    // Scripts can neither overwrite nor delete functions defined with these attributes.
    const unsigned readOnly = JSPROP_READONLY | JSPROP_PERMANENT;
    JS::RootedObject statics(cx, &constructor.toObject());
    // Installed already (read-only) by an earlier registration: keep them.
    if (!JS_DefineFunction(cx, statics, "getInstance", js_PlistParser_getInstance, 0, readOnly)) {
        JS_ClearPendingException(cx);
    }
    // On the prototype, so that the object getInstance returns inherits it.
    if (!JS_DefineFunction(cx, typeClass->proto, "parse", js_PlistParser_parse, 1, readOnly)) {
        JS_ClearPendingException(cx);
    }
}

void register_lark_js_plist_parser(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject lk(cx, jsb_get_or_create_property_object(cx, global, "lk"));
    // The order matters: the functions are installed on the constructor and prototype this call
    // makes, and the next one returns without doing anything if they are absent.
    jsb_register_plist_parser_class(cx, lk);
    jsb_install_plist_parser_functions(cx, lk);
}
