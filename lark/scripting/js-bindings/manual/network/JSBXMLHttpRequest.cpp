/*
 * Exposes MinXmlHttpRequest to scripts as XMLHttpRequest, through one table of accessors and one
 * of functions that the registration installs on the class. Apart from the constructor and the
 * shared retain and release, each native here first fetches the request behind `this` and raises a
 * script error when there is none. It then turns script values into C++ ones for the request, or
 * the request's state into a script value. All state lives in the request, so what a getter
 * returns depends on how far that request has come. A script calls open, then sets headers, then
 * calls send, after which open, setRequestHeader and send are refused.
 */
#include "lark/scripting/js-bindings/manual/network/JSBXMLHttpRequest.h"

#include <js/ArrayBuffer.h>
#include <js/Conversions.h>
#include <js/JSON.h>
#include <js/PropertySpec.h>
#include <js/experimental/TypedData.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/scripting/js-bindings/manual/network/MinXmlHttpRequest.h"

namespace {

using Handler = MinXmlHttpRequest::Handler;
using ResponseType = MinXmlHttpRequest::ResponseType;

// Passed both by the constructor, for a new object, and by the class registration, so the two
// agree on the type as long as they share this constant.
constexpr const char* kXhrTypeName = "MinXmlHttpRequest";

// Null when `this` has no native request behind it. Callers must test the result before touching
// the request and pick the getter, setter or call error that fits.
MinXmlHttpRequest* xhrThisRequest(const JS::CallArgs& args) {
    return jsb_this_native<MinXmlHttpRequest>(args, nullptr);
}

// Returns false so that a caller can report and leave in one statement. In SpiderMonkey a native
// that returns false with an exception pending throws it into the script; false without one ends
// the script uncatchably.
bool xhrInvalidGetter(JSContext* cx, const char* property) {
    JS_ReportErrorUTF8(cx, "Invalid getter call for property %s", property);
    return false;
}

bool xhrInvalidSetter(JSContext* cx, const char* property) {
    JS_ReportErrorUTF8(cx, "Invalid setter call for property %s", property);
    return false;
}

bool xhrInvalidCall(JSContext* cx, const char* function) {
    JS_ReportErrorUTF8(cx, "Invalid object call for function %s", function);
    return false;
}

// After send the engine request belongs to the HTTP client.
bool xhrAlreadySent(JSContext* cx, const char* function) {
    JS_ReportErrorUTF8(cx, "XMLHttpRequest.%s: the request has already been sent", function);
    return false;
}

// Any value by its string form, every character kept (a NUL in a URL is
// then refused by the client instead of cutting the URL short). False with
// a script error: the one the conversion threw, or "Error processing
// arguments" for a text longer than a conversion admits.
bool xhrScriptText(JSContext* cx, JS::HandleValue value, std::string* text) {
    // Rooted, because the conversions below may allocate and so collect garbage. It first holds
    // the input and then the string made from it, which keeps that string alive while its
    // characters are copied.
    JS::RootedValue converted(cx, value);
    // For an object this can run the script's own toString, which may throw. Null then means there
    // is no text and the copy is skipped.
    JSString* string = jsb_to_string(cx, value);
    if (string != nullptr) {
        converted.setString(string);
        if (jsval_to_std_string_whole(cx, converted, text)) {
            return true;
        }
    }
    // Asked first so that an error the conversion already threw reaches the script instead of
    // being replaced by the general one.
    if (jsb_may_raise_error(cx)) {
        JS_ReportErrorUTF8(cx, "XMLHttpRequest: Error processing arguments");
    }
    return false;
}

// A string from UTF-8 bytes, or the script error the Part names.
bool xhrTextResult(JSContext* cx, const char* bytes, size_t size, JS::MutableHandleValue result) {
    // The size is passed along, so a NUL among the bytes does not end the string. A null result
    // marks bytes that could not become a string, and unlike xhrBodyText this is raised as an
    // error.
    result.set(c_string_to_jsval(cx, bytes, size));
    if (result.isNull()) {
        JS_ReportErrorUTF8(cx, "Error trying to create JSString from data");
        return false;
    }
    return true;
}

// The body as text: "" when there is none or it is not UTF-8; a NUL inside
// it does not end it.
JS::Value xhrBodyText(JSContext* cx, const std::vector<char>& body) {
    // Tests for a string rather than for null, so whatever else the conversion gives back becomes
    // "". Callers can therefore use toString on the result without a check.
    const JS::Value text = c_string_to_jsval(cx, body.data(), body.size());
    return text.isString() ? text : JS::StringValue(JS_GetEmptyString(cx));
}

// --- handler properties ---------------------------------------------------------

const char* const kHandlerNames[] = {"onloadstart", "onabort",   "onerror",           "onload",
                                     "onloadend",   "ontimeout", "onreadystatechange"};
// This table and the one above are indexed by the Handler value, so both must keep the enum's
// order. A new handler needs an entry in each, or the errors would name the wrong property.
const char* const kHandlerPropertyNames[] = {"XMLHttpRequest.onloadstart",       "XMLHttpRequest.onabort",
                                             "XMLHttpRequest.onerror",           "XMLHttpRequest.onload",
                                             "XMLHttpRequest.onloadend",         "XMLHttpRequest.ontimeout",
                                             "XMLHttpRequest.onreadystatechange"};

// The handler is a template argument because a JSNative has no room for extra data: each Handler
// gets its own function, whose address can stand in the property table.
template <Handler H>
bool xhrGetHandler(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidGetter(cx, kHandlerNames[static_cast<int>(H)]);
    }
    args.rval().set(request->handler(H));
    return true;
}

template <Handler H>
bool xhrSetHandler(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidSetter(cx, kHandlerNames[static_cast<int>(H)]);
    }
    // Checked before anything is stored, so a refused value leaves the earlier handler in place.
    // args.get(0) yields undefined when the argument is missing, where args[0] would need the
    // count tested first.
    if (!jsb_check_function_property(cx, kHandlerPropertyNames[static_cast<int>(H)], args.get(0))) {
        return false;
    }
    request->setHandler(H, args.get(0));
    args.rval().setUndefined();
    return true;
}

// --- plain properties -------------------------------------------------------------

bool xhrGetResponseType(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidGetter(cx, "responseType");
    }
    // Text is the fallback of the chain, so a type that is neither JSON nor ArrayBuffer reads as
    // "text".
    const char* name = request->responseType() == ResponseType::kJson          ? "json"
                       : request->responseType() == ResponseType::kArrayBuffer ? "arraybuffer"
                                                                               : "text";
    args.rval().set(c_string_to_jsval(cx, name));
    return true;
}

bool xhrSetResponseType(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidSetter(cx, "responseType");
    }
    // Only a real string is taken; an object with a toString is refused. The text conversion below
    // therefore runs no script code and can fail only on the string itself, for example on its
    // length.
    if (!args.get(0).isString()) {
        JS_ReportErrorUTF8(cx, "Invalid response type");
        return false;
    }
    std::string type;
    if (!xhrScriptText(cx, args[0], &type)) {
        return false;
    }
    if (type == "text") {
        request->setResponseType(ResponseType::kText);
    } else if (type == "arraybuffer") {
        request->setResponseType(ResponseType::kArrayBuffer);
    } else if (type == "json") {
        request->setResponseType(ResponseType::kJson);
    }
    args.rval().setUndefined();
    return true;
}

bool xhrGetWithCredentials(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidGetter(cx, "withCredentials");
    }
    args.rval().setBoolean(request->withCredentials());
    return true;
}

bool xhrSetWithCredentials(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidSetter(cx, "withCredentials");
    }
    const JS::Value value = args.get(0);
    // A number counts as true unless it is zero: 0 turns the flag off, while 1 and -1 turn it on.
    if (value.isBoolean()) {
        request->setWithCredentials(value.toBoolean());
    } else if (value.isNumber()) {
        request->setWithCredentials(value.toNumber() != 0);
    }
    args.rval().setUndefined();
    return true;
}

bool xhrGetTimeout(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidGetter(cx, "timeout");
    }
    // The value goes back as a decimal string, not as a number: a timeout of 5000 reads as "5000".
    // The largest uint64_t has 20 digits, so with its NUL it needs 21 of the 32 bytes.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%" PRIu64, request->timeout());
    args.rval().set(c_string_to_jsval(cx, digits));
    return true;
}

bool xhrSetTimeout(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidSetter(cx, "timeout");
    }
    // The timeout is in milliseconds. The request compares it with its elapsed seconds times 1000,
    // and takes 0 as no timeout at all.
    long long milliseconds = 0;
    if (!jsval_to_long_long(cx, args.get(0), &milliseconds)) {
        return false;
    }
    request->setTimeout(static_cast<uint64_t>(milliseconds));
    args.rval().setUndefined();
    return true;
}

bool xhrGetReadyState(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidGetter(cx, "readyState");
    }
    // Moves to opened in open and to done when an answer has been stored. An abort or a timeout
    // sets it back to unsent, which also makes the request ignore an answer that comes later.
    args.rval().setInt32(request->readyState());
    return true;
}

bool xhrGetStatus(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidGetter(cx, "status");
    }
    args.rval().setInt32(request->status());
    return true;
}

bool xhrGetStatusText(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidGetter(cx, "statusText");
    }
    const std::string& text = request->statusText();
    return xhrTextResult(cx, text.data(), text.size(), args.rval());
}

bool xhrGetResponseText(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidGetter(cx, "responseText");
    }
    // Gives the body as text whatever responseType says, so a script that asked for an ArrayBuffer
    // or JSON can still read the raw text here.
    args.rval().set(xhrBodyText(cx, request->body()));
    return true;
}

bool xhrGetResponseXML(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The native is looked up only to keep the usual error for a dead object. No body is parsed as
    // XML, so the value is null for each live request.
    if (xhrThisRequest(args) == nullptr) {
        return xhrInvalidGetter(cx, "responseXML");
    }
    args.rval().setNull();
    return true;
}

bool xhrGetResponse(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidGetter(cx, "response");
    }
    const std::vector<char>& body = request->body();
    const ResponseType type = request->responseType();
    // Text is answered before the state is looked at, so `response` is then a string even while
    // nothing has arrived. The other two types give null until the request is done, and also after
    // a failed transfer.
    if (type == ResponseType::kText) {
        args.rval().set(xhrBodyText(cx, body));
        return true;
    }
    if (request->readyState() != MinXmlHttpRequest::kDone || request->errorFlag()) {
        args.rval().setNull();
        return true;
    }
    if (type == ResponseType::kArrayBuffer) {
        // Rooted because setting the result comes later. On failure SpiderMonkey has already
        // reported the error, so returning false is enough.
        JS::RootedObject buffer(cx, JS::NewArrayBuffer(cx, body.size()));
        if (buffer == nullptr) {
            return false;
        }
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes. The script then gets an ArrayBuffer of length 0.
        if (!body.empty()) {
            bool shared = false;
            // The data pointer is valid only until the next garbage collection, since a small
            // buffer can keep its bytes inside the object, which may move. Nothing that allocates
            // may be added between taking the pointer and the copy.
            JS::AutoCheckCannotGC noGC;
            std::memcpy(JS::GetArrayBufferData(buffer, &shared, noGC), body.data(), body.size());
        }
        args.rval().setObject(*buffer);
        return true;
    }
    // Kept rooted across the parse because it is also the fallback result. An empty body is no
    // JSON document, so the script gets "" for it rather than an exception.
    JS::RootedValue text(cx, xhrBodyText(cx, body));
    JS::RootedString string(cx, text.toString());
    JS::RootedValue parsed(cx);
    // A failed parse leaves a SyntaxError pending. It has to be cleared before this getter returns
    // true, or it would surface at some unrelated later point.
    if (JS_ParseJSON(cx, string, &parsed)) {
        args.rval().set(parsed);
    } else {
        // Not JSON: the text itself.
        JS_ClearPendingException(cx);
        args.rval().set(text);
    }
    return true;
}

// --- functions --------------------------------------------------------------------------

bool js_XMLHttpRequest_open(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidCall(cx, "open");
    }
    // The count in the function table is only the function's `length` and does not stop a shorter
    // call, so it is tested here before args[0] and args[1] are read.
    if (argc < 2) {
        JS_ReportErrorUTF8(cx, "invalid call: %s", "open");
        return false;
    }
    // send gives up the engine request that open writes to, so this test must come before
    // request->open. The same holds for setRequestHeader and send.
    if (request->sent()) {
        return xhrAlreadySent(cx, "open");
    }
    std::string method;
    std::string url;
    if (!xhrScriptText(cx, args[0], &method) || !xhrScriptText(cx, args[1], &url)) {
        return false;
    }
    // Decided by the argument count, not by the value: open(m, u) is asynchronous, while open(m,
    // u, undefined) converts undefined to false.
    const bool async = argc > 2 ? JS::ToBoolean(args[2]) : true;
    request->open(method, url, async);
    args.rval().setUndefined();
    return true;
}

bool js_XMLHttpRequest_setRequestHeader(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidCall(cx, "setRequestHeader");
    }
    if (argc < 2) {
        JS_ReportErrorUTF8(cx, "invalid call: %s", "setRequestHeader");
        return false;
    }
    if (request->sent()) {
        return xhrAlreadySent(cx, "setRequestHeader");
    }
    std::string name;
    std::string value;
    if (!xhrScriptText(cx, args[0], &name) || !xhrScriptText(cx, args[1], &value)) {
        return false;
    }
    // The request itself judges the characters and stores nothing when it refuses, so headers set
    // earlier stay as they were.
    if (!request->setRequestHeader(name, value)) {
        JS_ReportErrorUTF8(
            cx, "XMLHttpRequest.setRequestHeader: an empty name, or CR, LF or NUL in a name or value");
        return false;
    }
    args.rval().setUndefined();
    return true;
}

// The request body of send's one argument; false for a value that is no
// string, ArrayBuffer or ArrayBuffer view, and for one larger than a
// conversion admits (the budget says so).
bool xhrRequestBody(JSContext* cx, JS::HandleValue value, JSConversionBudget& budget,
                    std::vector<char>* body) {
    // Only the type decides; nothing is converted to a string here. send("5") sends one byte,
    // while send(5) falls through to the buffer conversion and ends in the error that send raises.
    if (value.isString()) {
        std::string text;
        // The budget is passed in by the caller and not made here, so that send can ask it
        // afterwards whether size was the reason for a failure.
        if (!jsval_to_std_string_whole(cx, value, budget, &text)) {
            return false;
        }
        body->assign(text.begin(), text.end());
        return true;
    }
    return jsval_to_buffer_bytes(cx, value, budget, body);
}

bool js_XMLHttpRequest_send(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidCall(cx, "send");
    }
    if (request->sent()) {
        return xhrAlreadySent(cx, "send");
    }
    std::vector<char> body;
    JSConversionBudget budget;
    // A call without arguments skips the conversion and sends an empty body. Nothing has reached
    // the request when this fails, so the script may call send again with other data.
    if (argc == 1 && !xhrRequestBody(cx, args[0], budget, &body)) {
        // An exception that is already pending says more than either text below, so it is kept.
        // Otherwise the budget tells a body that was too large from one of the wrong type.
        if (!JS_IsExceptionPending(cx)) {
            JS_ReportErrorUTF8(cx, budget.refused()
                                       ? "XMLHttpRequest.send: Error processing arguments"
                                       : "XMLHttpRequest.send: the data is no string, ArrayBuffer "
                                         "or ArrayBuffer view");
        }
        return false;
    }
    request->send(body);
    args.rval().setUndefined();
    return true;
}

bool js_XMLHttpRequest_abort(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidCall(cx, "abort");
    }
    // There is no test for an earlier send, because aborting makes sense mainly after it. The
    // request drops the late answer itself.
    request->abort();
    args.rval().setUndefined();
    return true;
}

bool js_XMLHttpRequest_getAllResponseHeaders(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidCall(cx, "getAllResponseHeaders");
    }
    // One line for each field, as in "Content-Type: text/html\n", in the order the header object
    // keeps them. Without a response the result is the empty string.
    std::string all;
    for (const auto& field : request->responseHeaders().fields()) {
        all += field.first + ": " + field.second + "\n";
    }
    return xhrTextResult(cx, all.data(), all.size(), args.rval());
}

bool js_XMLHttpRequest_getResponseHeader(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    MinXmlHttpRequest* request = xhrThisRequest(args);
    if (request == nullptr) {
        return xhrInvalidCall(cx, "getResponseHeader");
    }
    if (!args.get(0).isString()) {
        JS_ReportErrorUTF8(cx, "XMLHttpRequest.getResponseHeader: the name is no string");
        return false;
    }
    std::string name;
    if (!xhrScriptText(cx, args[0], &name)) {
        return false;
    }
    const std::string* value = request->responseHeaders().find(name);
    // A header the response did not carry reads as undefined and is no error, so scripts can test
    // for it.
    if (value == nullptr) {
        args.rval().setUndefined();
        return true;
    }
    return xhrTextResult(cx, value->data(), value->size(), args.rval());
}

bool js_XMLHttpRequest_overrideMimeType(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (xhrThisRequest(args) == nullptr) {
        return xhrInvalidCall(cx, "overrideMimeType");
    }
    args.rval().setUndefined();
    return true;
}

bool js_XMLHttpRequest_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Arguments of `new XMLHttpRequest(...)` are not read. The new native goes straight to the
    // helper that ties it to a script object and returns that object, so it is not kept or
    // released here.
    return jsb_return_new_ref(cx, args, new MinXmlHttpRequest(), kXhrTypeName,
                              "js_XMLHttpRequest_constructor");
}

// `which` is pasted after Handler:: and picks the getter and setter instance, so one entry cannot
// pair the getter of one handler with the setter of another.
#define LARK_XHR_HANDLER(name, which) \
    JS_PSGS(name, xhrGetHandler<Handler::which>, xhrSetHandler<Handler::which>, JSPROP_ENUMERATE)

// JS_PSGS entries can be read and written. JS_PSG ones have no setter, so an assignment to them is
// ignored, or throws in strict mode. SpiderMonkey reads the table up to JS_PS_END, which must stay
// last.
const JSPropertySpec kXhrProperties[] = {
    LARK_XHR_HANDLER("onloadstart", kLoadStart),
    LARK_XHR_HANDLER("onabort", kAbort),
    LARK_XHR_HANDLER("onerror", kError),
    LARK_XHR_HANDLER("onload", kLoad),
    LARK_XHR_HANDLER("onloadend", kLoadEnd),
    LARK_XHR_HANDLER("ontimeout", kTimeout),
    LARK_XHR_HANDLER("onreadystatechange", kReadyStateChange),
    JS_PSGS("responseType", xhrGetResponseType, xhrSetResponseType, JSPROP_ENUMERATE),
    JS_PSGS("withCredentials", xhrGetWithCredentials, xhrSetWithCredentials, JSPROP_ENUMERATE),
    JS_PSGS("timeout", xhrGetTimeout, xhrSetTimeout, JSPROP_ENUMERATE),
    JS_PSG("readyState", xhrGetReadyState, JSPROP_ENUMERATE),
    JS_PSG("status", xhrGetStatus, JSPROP_ENUMERATE),
    JS_PSG("statusText", xhrGetStatusText, JSPROP_ENUMERATE),
    JS_PSG("responseText", xhrGetResponseText, JSPROP_ENUMERATE),
    JS_PSG("responseXML", xhrGetResponseXML, JSPROP_ENUMERATE),
    JS_PSG("response", xhrGetResponse, JSPROP_ENUMERATE),
    JS_PS_END,
};

#undef LARK_XHR_HANDLER

// The numbers are the `length` a script sees, not a limit: send shows 0 and still takes a body.
// JS_FS_END closes the table and must stay last.
const JSFunctionSpec kXhrFunctions[] = {
    JS_FN("open", js_XMLHttpRequest_open, 2, kJsbEnumerable),
    JS_FN("abort", js_XMLHttpRequest_abort, 0, kJsbEnumerable),
    JS_FN("send", js_XMLHttpRequest_send, 0, kJsbEnumerable),
    JS_FN("setRequestHeader", js_XMLHttpRequest_setRequestHeader, 2, kJsbEnumerable),
    JS_FN("getAllResponseHeaders", js_XMLHttpRequest_getAllResponseHeaders, 0, kJsbEnumerable),
    JS_FN("getResponseHeader", js_XMLHttpRequest_getResponseHeader, 1, kJsbEnumerable),
    JS_FN("overrideMimeType", js_XMLHttpRequest_overrideMimeType, 0, kJsbEnumerable),
    JS_FN("retain", js_lark_retain, 0, kJsbEnumerable),
    JS_FN("release", js_lark_release, 0, kJsbEnumerable),
    JS_FS_END,
};

}  // namespace

// Fills a class description from the tables above and registers it on the global object, then asks
// the scripting host to cancel open requests when the context is torn down. Without a host no such
// hook is added.
void register_lark_js_xmlhttprequest(JSContext* cx, JS::HandleObject global) {
    JSBClassSpec spec;
    spec.name = "XMLHttpRequest";
    spec.typeName = kXhrTypeName;
    spec.constructor = js_XMLHttpRequest_constructor;
    spec.properties = kXhrProperties;
    spec.methods = kXhrFunctions;
    jsb_register_class(cx, global, nullptr, spec, nullptr);
    // Requests of this engine still in flight when it goes (a restart) are
    // cancelled: no late answer reaches the next game, and the threads and
    // objects of this one do not wait for slow servers.
    if (ScriptingCore* host = ScriptingCore::getInstance()) {
        host->addContextTeardown(&MinXmlHttpRequest::cancelAllInFlight);
    }
}
