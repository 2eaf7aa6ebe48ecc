#include "lark/scripting/js-bindings/manual/network/JSBWebSocket.h"

#include <js/Array.h>
#include <js/ArrayBuffer.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>
#include <js/experimental/TypedData.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lark/network/WebSocket.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

using lark::network::WebSocket;
using lark::network::WsPayload;

namespace {

constexpr const char* kSocketTypeName = "lark::network::WebSocket";

}  // namespace

// Turns the transport's calls into script events on the socket's object,
// which it keeps alive; deleted with the socket when the connection closed.
class JSB_WebSocketDelegate : public WebSocket::Delegate {
public:
    explicit JSB_WebSocketDelegate(JS::HandleObject scriptObject)
        : _root(JS::ObjectValue(*scriptObject)), _alive(std::make_shared<bool>(true)) {}

    // False once the delegate (with its socket) is gone.
    const std::shared_ptr<bool>& aliveToken() const { return _alive; }

    void onOpen(WebSocket* socket) override { dispatch(socket, "open", JS::UndefinedHandleValue); }

    void onMessage(WebSocket* socket, const WsPayload& payload) override {
        JSBHostRealm entered;
        if (!entered.ok() || jsb_find_proxy_by_native(socket) == nullptr) {
            return;
        }
        JSContext* cx = entered.cx();
        JS::RootedValue data(cx, messageData(cx, payload));
        if (data.isUndefined()) {
            // A text the engine cannot hold as a string ends the connection.
            socket->close();
            return;
        }
        dispatch(socket, "message", data);
    }

    void onError(WebSocket* socket, int) override { dispatch(socket, "error", JS::UndefinedHandleValue); }

    void onClose(WebSocket* socket) override {
        JSBHostRealm entered;
        if (entered.ok() && jsb_find_proxy_by_native(socket) != nullptr) {
            lark::Director* director = lark::Director::getInstance();
            if (director != nullptr && director->getRunningScene() != nullptr) {
                dispatch(socket, "close", JS::UndefinedHandleValue);
            }
            // The record (and its root) goes before the socket, whether a
            // scene runs or not: a later call on the object must find no
            // native, never a deleted one.
            if (JSNativeProxy* proxy = jsb_find_proxy_by_native(socket)) {
                jsb_erase_proxy(proxy);
            }
        }
        // Nothing else owns the pair: they go even when the engine that
        // made them was released first.
        *_alive = false;
        delete socket;
        delete this;
    }

private:
    // The message's data: an ArrayBuffer copy, or the text of its whole
    // length; undefined when the text cannot be made.
    static JS::Value messageData(JSContext* cx, const WsPayload& payload) {
        const size_t length = payload.length > 0 ? static_cast<size_t>(payload.length) : 0;
        if (payload.isBinary) {
            JS::RootedObject buffer(cx, JS::NewArrayBuffer(cx, length));
            if (buffer == nullptr) {
                JS_ClearPendingException(cx);
                return JS::UndefinedValue();
            }
            if (length > 0 && payload.bytes != nullptr) {
                bool shared = false;
                JS::AutoCheckCannotGC noGC;
                std::memcpy(JS::GetArrayBufferData(buffer, &shared, noGC), payload.bytes, length);
            }
            return JS::ObjectValue(*buffer);
        }
        if (length == 0 || payload.bytes == nullptr) {
            return JS::StringValue(JS_GetEmptyString(cx));
        }
        const JS::Value text = c_string_to_jsval(cx, payload.bytes, length);
        return text.isString() ? text : JS::UndefinedValue();
    }

    // Calls object["on" + type]({type[, data]}) when the socket still has
    // its object; undefined data is left out.
    void dispatch(WebSocket* socket, const char* type, JS::HandleValue data) {
        JSBHostRealm entered;
        if (!entered.ok()) {
            return;
        }
        JSNativeProxy* proxy = jsb_find_proxy_by_native(socket);
        if (proxy == nullptr || proxy->jsobj == nullptr) {
            return;
        }
        JSContext* cx = entered.cx();
        JS::RootedValue owner(cx, JS::ObjectValue(*proxy->jsobj));
        JS::RootedObject event(cx, JS_NewPlainObject(cx));
        JS::RootedValue typeValue(cx, c_string_to_jsval(cx, type));
        if (event == nullptr || !JS_DefineProperty(cx, event, "type", typeValue, JSPROP_ENUMERATE) ||
            (!data.isUndefined() && !JS_DefineProperty(cx, event, "data", data, JSPROP_ENUMERATE))) {
            JS_ClearPendingException(cx);
            return;
        }
        JS::RootedValueArray<1> args(cx);
        args[0].setObject(*event);
        const std::string method = std::string("on") + type;
        ScriptingCore::getInstance()->callFunctionOfOwner(owner, method.c_str(), args);
    }

    JSBPersistentValue _root;
    std::shared_ptr<bool> _alive;
};

namespace {

WebSocket* thisSocket(const JS::CallArgs& args) {
    return static_cast<WebSocket*>(jsb_this_native_pointer(args, kSocketTypeName));
}

constexpr const char* kConstructorName = "js_lark_extension_WebSocket_constructor";
constexpr const char* kSendName = "js_lark_extension_WebSocket_send";

bool constructorFailure(JSContext* cx, int line, const char* message) {
    jsb_report_binding_failure(cx, __FILE__, line, kConstructorName, "%s", message);
    return false;
}

// The protocol list of the constructor's second argument: a string gives
// one, an array one per element, anything else but an object none. False
// with a script error raised.
bool protocolList(JSContext* cx, JS::HandleValue value, std::vector<std::string>* protocols) {
    if (value.isString()) {
        std::string protocol;
        if (!jsval_to_std_string_whole(cx, value, &protocol)) {
            return constructorFailure(cx, __LINE__, "Error processing arguments");
        }
        protocols->push_back(protocol);
        return true;
    }
    if (!value.isObject()) {
        return true;
    }
    JS::RootedObject list(cx, &value.toObject());
    bool isArray = false;
    if (!JS::IsArrayObject(cx, list, &isArray) || !isArray) {
        return constructorFailure(cx, __LINE__, "Object must be an array");
    }
    // The list and its texts admitted as one value: a length the script
    // only claims is refused before any element is read.
    JSConversionBudget budget;
    const bool converted = jsb_for_each_element(cx, value, budget, [&](JS::HandleValue element) {
        std::string protocol;
        if (!jsval_to_std_string_whole(cx, element, budget, &protocol)) {
            return false;
        }
        protocols->push_back(std::move(protocol));
        return true;
    });
    return converted || constructorFailure(cx, __LINE__, "Error processing arguments");
}

bool js_lark_extension_WebSocket_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc == 0 || argc > 2) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 1);
    }
    std::string url;
    if (!jsval_to_std_string_whole(cx, args[0], &url)) {
        return constructorFailure(cx, __LINE__, "Error processing arguments");
    }
    ScriptingCore* host = ScriptingCore::getInstance();
    JSTypeClass* typeClass = host != nullptr ? host->findTypeClass(kSocketTypeName) : nullptr;
    JS::RootedObject object(cx, jsb_new_script_object(cx, typeClass));
    if (object == nullptr) {
        return constructorFailure(cx, __LINE__, "Error processing arguments");
    }
    std::vector<std::string> protocols;
    if (argc == 2 && !protocolList(cx, args[1], &protocols)) {
        return false;
    }
    auto* socket = new WebSocket();
    auto* delegate = new JSB_WebSocketDelegate(object);
    if (!socket->init(*delegate, url, argc == 2 ? &protocols : nullptr)) {
        // A URL the transport refuses starts nothing that would ever end
        // the pair: it goes now, and the script learns why.
        delete socket;
        delete delegate;
        return constructorFailure(cx, __LINE__, "Error processing arguments");
    }
    const unsigned constant = JSPROP_READONLY | JSPROP_ENUMERATE | JSPROP_PERMANENT;
    JS_DefineProperty(cx, object, "URL", args[0], constant);
    JS::RootedValue empty(cx, JS::StringValue(JS_GetEmptyString(cx)));
    JS_DefineProperty(cx, object, "protocol", empty, constant);
    JSNativeProxy* proxy = jsb_bind_proxy(socket, object);
    if (proxy != nullptr) {
        host->proxyRegistry()->root(proxy, "WebSocket");
    }
    // The engine's release closes a socket the script left open: nothing
    // could reach it afterwards.
    std::shared_ptr<bool> alive = delegate->aliveToken();
    host->addContextTeardown([socket, delegate, alive] {
        if (!*alive) {
            return;
        }
        socket->closeAndWait();
        // Already closed, with its close still on the way: it goes now.
        if (*alive) {
            delete socket;
            delete delegate;
        }
    });
    args.rval().setObject(*object);
    return true;
}

bool js_lark_extension_WebSocket_send(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    WebSocket* socket = thisSocket(args);
    JSB_PRECONDITION2(socket != nullptr, cx, false, "Invalid Native Object");
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 1);
    }
    if (args[0].isString()) {
        std::string text;
        if (!jsval_to_std_string_whole(cx, args[0], &text)) {
            jsb_report_binding_failure(cx, __FILE__, __LINE__, kSendName, "Error processing arguments");
            return false;
        }
        socket->send(text);
    } else if (args[0].isObject()) {
        // The bytes of an ArrayBuffer or view; any other object sends an
        // empty binary message. More bytes than a conversion admits are
        // refused, never sent as an empty message.
        std::vector<char> bytes;
        JSConversionBudget budget;
        if (!jsval_to_buffer_bytes(cx, args[0], budget, &bytes) && budget.refused()) {
            jsb_report_binding_failure(cx, __FILE__, __LINE__, kSendName, "Error processing arguments");
            return false;
        }
        socket->send(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    } else {
        JS_ReportErrorUTF8(cx, "data type to be sent is unsupported.");
        return false;
    }
    args.rval().setUndefined();
    return true;
}

bool js_lark_extension_WebSocket_close(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    WebSocket* socket = thisSocket(args);
    JSB_PRECONDITION2(socket != nullptr, cx, false, "Invalid Native Object");
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 0);
    }
    socket->close();
    args.rval().setUndefined();
    return true;
}

bool js_lark_extension_WebSocket_get_readyState(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    WebSocket* socket = thisSocket(args);
    JSB_PRECONDITION2(socket != nullptr, cx, false, "Invalid Native Object");
    args.rval().setInt32(static_cast<int32_t>(socket->getReadyState()));
    return true;
}

const JSPropertySpec kSocketProperties[] = {
    JS_PSG("readyState", js_lark_extension_WebSocket_get_readyState, JSPROP_ENUMERATE), JS_PS_END};

const JSFunctionSpec kSocketFunctions[] = {
    JS_FN("send", js_lark_extension_WebSocket_send, 1, kJsbEnumerable),
    JS_FN("close", js_lark_extension_WebSocket_close, 0, kJsbEnumerable),
    JS_FS_END,
};

}  // namespace

void register_lark_js_websocket(JSContext* cx, JS::HandleObject global) {
    JSBClassSpec spec;
    spec.name = "WebSocket";
    spec.typeName = kSocketTypeName;
    spec.isRef = false;
    spec.constructor = js_lark_extension_WebSocket_constructor;
    spec.properties = kSocketProperties;
    spec.methods = kSocketFunctions;
    if (jsb_register_class(cx, global, nullptr, spec, nullptr) == nullptr) {
        return;
    }
    JS::RootedValue constructor(cx);
    if (!JS_GetProperty(cx, global, "WebSocket", &constructor) || !constructor.isObject()) {
        JS_ClearPendingException(cx);
        return;
    }
    JS::RootedObject owner(cx, &constructor.toObject());
    const char* const names[] = {"CONNECTING", "OPEN", "CLOSING", "CLOSED"};
    for (int32_t state = 0; state < 4; ++state) {
        JS_DefineProperty(cx, owner, names[state], state,
                          JSPROP_READONLY | JSPROP_ENUMERATE | JSPROP_PERMANENT);
    }
    JS_ClearPendingException(cx);
}
