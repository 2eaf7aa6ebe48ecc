/*
 * Binds socket.io clients to script objects and passes transport events to script handlers.
 * SocketIO.connect creates a delegate, opens the client, binds it to a new object and attaches the
 * delegate, which then holds a reference to the client and a root on the object. Events arrive at
 * the delegate's on... methods and go through deliver, which looks up the handler by name.
 * Closing, a script's disconnect and the engine's teardown all lead to end(), which undoes the
 * binding once. After that the object has no native client, and its methods raise an error.
 */
#include "lark/scripting/js-bindings/manual/network/JSBSocketIO.h"

#include <js/PropertySpec.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "lark/base/Ref.h"
#include "lark/network/SocketIO.h"
#include "lark/network/SocketIOClient.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

using lark::network::SIOClient;
using lark::network::SocketIO;

namespace {

// Registration stores the class under this name and connect looks it up by the same one, so the
// two must stay equal.
constexpr const char* kClientTypeName = "lark::network::SIOClient";

}  // namespace

// The delegate of one client: its handlers by event name and a root on the
// client's object. It holds a reference to the client until it ends, and
// it is a Ref itself so that it can end inside one of its own calls: the
// transport may still call it later in the same dispatch, so it is deleted
// with the frame's autorelease pool, after the client.
class JSB_SocketIODelegate : public lark::Ref, public SocketIO::SIODelegate {
public:
    // The alive flag is shared rather than a plain member so that the teardown callback can read
    // it after the delegate has been deleted.
    JSB_SocketIODelegate() : _alive(std::make_shared<bool>(true)) {
        _events.max_load_factor(1.0f);
        _events["default"] = nullptr;
    }

    // Until this runs _client is null, so deliver drops events that arrive during the connect call
    // and end() does nothing. The retain here is paired with the release in end().
    void attach(SIOClient* client, JS::HandleObject object) {
        _client = client;
        _client->retain();
        _root.set(JS::ObjectValue(*object));
    }

    const std::shared_ptr<bool>& aliveToken() const { return _alive; }

    void setHandler(const std::string& name, std::shared_ptr<JSFunctionWrapper> function) {
        // An empty function replaces the old one but leaves the entry in the map; deliver skips
        // such entries.
        _events[name] = std::move(function);
    }

    void onConnect(SIOClient* client) override { deliver(client, "connect", std::string()); }
    void onMessage(SIOClient* client, const std::string& data) override { deliver(client, "message", data); }
    void onError(SIOClient* client, const std::string& data) override { deliver(client, "error", data); }

    void onClose(SIOClient* client) override {
        // The transport gives up the reference connect returned after this
        // call, so nothing here may give it up too.
        _referenceGone = true;
        // The flag is set before the handler runs because the handler may call disconnect, and the
        // end() reached that way must already see it. The end() below then finds no client and
        // returns.
        deliver(client, "disconnect", std::string());
        end();
    }

    void onEvent(SIOClient* client, const std::string& eventName, const std::string& data) override {
        deliver(client, eventName, data);
        // The event is delivered first, since end() clears the handlers. If the transport reports
        // onClose afterwards, the client no longer matches, so the "disconnect" handler does not
        // run a second time.
        if (eventName == "disconnect") {
            end();
        }
    }

    // The client is done: the object's record, the root and the handlers
    // go, the client's references are given up.
    void end() {
        // Keeps the pointer in a local and clears the member before anything else.
        // client->disconnect() below may call back into this delegate; a nested end() then returns
        // at once, so the references are given up only once.
        SIOClient* client = _client;
        if (client == nullptr) {
            return;
        }
        _client = nullptr;
        *_alive = false;
        // The record goes before the client is disconnected or released, so a script call on the
        // object cannot reach a client that is going away.
        if (JSNativeProxy* proxy = jsb_find_proxy_by_native(client)) {
            jsb_erase_proxy(proxy);
        }
        _events.clear();
        _root.clear();
        // Skipped when onClose has announced that the transport drops its reference, or when the
        // client has already disconnected; asking again could give up the same reference twice.
        if (!_referenceGone && !client->hasDisconnected()) {
            client->disconnect();
        }
        // Gives back attach's reference. The client may be deleted here, so it must not be used
        // below.
        client->release();
        // Gives up the reference that came from new, but only when the pool drains, so the on...
        // method that called end() can still return through this object.
        autorelease();
    }

private:
    void deliver(SIOClient* client, const std::string& eventName, const std::string& data) {
        // Drops events for a client other than the attached one, and everything that arrives after
        // end().
        if (client != _client || client == nullptr) {
            return;
        }
        JSBHostRealm entered;
        // The script object is taken from the proxy record, so a client whose record has been
        // erased gets no more script calls.
        JSNativeProxy* proxy = entered.ok() ? jsb_find_proxy_by_native(client) : nullptr;
        if (proxy == nullptr || proxy->jsobj == nullptr) {
            return;
        }
        auto found = _events.find(eventName);
        if (found == _events.end() || found->second == nullptr) {
            return;
        }
        // The handler may replace itself (or end the client) while it runs.
        std::shared_ptr<JSFunctionWrapper> function = found->second;
        JSContext* cx = entered.cx();
        JS::RootedValueArray<1> args(cx);
        args[0].set(data.empty() ? JS::NullValue() : std_string_to_jsval(cx, data));
        JS::RootedValue ignored(cx);
        // The handler's return value is not used.
        function->invoke(args, &ignored);
    }

    SIOClient* _client = nullptr;
    bool _referenceGone = false;
    JSBPersistentValue _root;
    std::unordered_map<std::string, std::shared_ptr<JSFunctionWrapper>> _events;
    std::shared_ptr<bool> _alive;
};

namespace {

SIOClient* thisClient(const JS::CallArgs& args) {
    return jsb_this_native<SIOClient>(args, nullptr);
}

JSB_SocketIODelegate* delegateOf(SIOClient* client) {
    // Gives null when the client has no delegate or one of another type, so callers must test the
    // result.
    return dynamic_cast<JSB_SocketIODelegate*>(client->getDelegate());
}

// The caller passes its own __LINE__, so the report points to the place that failed. The constant
// false lets a binding report and return in one statement.
bool reportFailure(JSContext* cx, int line, const char* binding, const char* message) {
    jsb_report_binding_failure(cx, __FILE__, line, binding, "%s", message);
    return false;
}

// Raises an error on every call, because a client object is only useful with the native client and
// delegate that connect sets up.
bool js_lark_SocketIO_constructor(JSContext* cx, unsigned, JS::Value*) {
    JS_ReportErrorUTF8(cx, "SocketIO isn't meant to be instantiated, use SocketIO.connect() instead");
    return false;
}

bool js_lark_SocketIO_connect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // A second argument is accepted for the script's sake but is not read.
    if (argc != 1 && argc != 2) {
        JS_ReportErrorUTF8(cx, "JSB SocketIO.connect: Wrong number of arguments");
        return false;
    }
    std::string url;
    if (!jsval_to_std_string_whole(cx, args[0], &url)) {
        return reportFailure(cx, __LINE__, "js_lark_SocketIO_connect", "Error processing arguments");
    }
    ScriptingCore* host = ScriptingCore::getInstance();
    JSTypeClass* typeClass = host != nullptr ? host->findTypeClass(kClientTypeName) : nullptr;
    // Starts with one reference owned by this function. Each early exit below releases it; on
    // success end() gives it up later.
    auto* delegate = new JSB_SocketIODelegate();
    SIOClient* client = SocketIO::connect(url, *delegate);
    // A connection that cannot be started gives the script null, not an error.
    if (client == nullptr) {
        delegate->release();
        args.rval().setNull();
        return true;
    }
    if (JSNativeProxy* proxy = jsb_find_proxy_by_native(client)) {
        // A client already bound keeps the delegate it has.
        delegate->release();
        args.rval().setObjectOrNull(proxy->jsobj);
        return true;
    }
    JS::RootedObject object(cx, jsb_new_script_object(cx, typeClass));
    if (object == nullptr || jsb_bind_proxy(client, object) == nullptr) {
        // The client is disconnected while the delegate it was given still exists. The delegate is
        // not attached yet, so a close reported here reaches no script.
        client->disconnect();
        delegate->release();
        return reportFailure(cx, __LINE__, "js_lark_SocketIO_connect", "Error processing arguments");
    }
    delegate->attach(client, object);
    // The engine's release ends a client the script left open.
    std::shared_ptr<bool> alive = delegate->aliveToken();
    // The callback holds a plain pointer that may outlive the delegate, so the flag must be read
    // before the pointer is used. end() clears the flag before it gives up the delegate.
    host->addContextTeardown([delegate, alive] {
        if (*alive) {
            delegate->end();
        }
    });
    // The delegate now lives until the client is done.
    args.rval().setObject(*object);
    return true;
}

bool js_lark_SocketIO_close(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Only the argument count is checked here; a connection is ended through the client object's
    // own disconnect.
    if (argc != 0) {
        JS_ReportErrorUTF8(cx, "JSB SocketIO.close: Wrong number of arguments");
        return false;
    }
    args.rval().setUndefined();
    return true;
}

bool js_lark_SocketIO_send(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SIOClient* client = thisClient(args);
    // This is the case once end() has erased the object's record, for example when a script sends
    // after the "disconnect" event.
    if (client == nullptr) {
        return reportFailure(cx, __LINE__, "js_lark_SocketIO_send", "Invalid Native Object");
    }
    if (argc != 1) {
        JS_ReportErrorUTF8(cx, "Wrong number of arguments");
        return false;
    }
    std::string message;
    if (!jsval_to_std_string_whole(cx, args[0], &message)) {
        return reportFailure(cx, __LINE__, "js_lark_SocketIO_send", "Error processing arguments");
    }
    client->send(message);
    args.rval().setUndefined();
    return true;
}

bool js_lark_SocketIO_emit(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SIOClient* client = thisClient(args);
    if (client == nullptr) {
        return reportFailure(cx, __LINE__, "js_lark_SocketIO_emit", "Invalid Native Object");
    }
    if (argc != 2) {
        JS_ReportErrorUTF8(cx, "JSB SocketIO.emit: Wrong number of arguments");
        return false;
    }
    std::string eventName;
    std::string payload;
    // Both texts are converted before anything is emitted, so a bad payload does not send a
    // half-formed event.
    if (!jsval_to_std_string_whole(cx, args[0], &eventName) ||
        !jsval_to_std_string_whole(cx, args[1], &payload)) {
        return reportFailure(cx, __LINE__, "js_lark_SocketIO_emit", "Error processing arguments");
    }
    client->emit(eventName, payload);
    args.rval().setUndefined();
    return true;
}

bool js_lark_SocketIO_disconnect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SIOClient* client = thisClient(args);
    if (client == nullptr) {
        return reportFailure(cx, __LINE__, "js_lark_SocketIO_disconnect", "Invalid Native Object");
    }
    if (argc != 0) {
        JS_ReportErrorUTF8(cx, "JSB SocketIO.disconnect: Wrong number of arguments");
        return false;
    }
    // Going through end() also removes the record, the root and the handlers. Because end()
    // detaches the client first, a script that disconnects by itself does not get its own
    // "disconnect" handler called. The client may be gone afterwards and must not be used here.
    if (JSB_SocketIODelegate* delegate = delegateOf(client)) {
        delegate->end();
    } else {
        client->disconnect();
    }
    args.rval().setUndefined();
    return true;
}

bool js_lark_SocketIO_on(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SIOClient* client = thisClient(args);
    if (client == nullptr) {
        return reportFailure(cx, __LINE__, "js_lark_SocketIO_on", "Invalid Native Object");
    }
    if (argc != 2) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 2);
    }
    std::string eventName;
    if (!jsval_to_std_string_whole(cx, args[0], &eventName)) {
        return reportFailure(cx, __LINE__, "js_lark_SocketIO_on", "Error processing arguments");
    }
    // Null takes the event's handler away.
    if (!jsb_check_function_argument(cx, "SocketIO.on", 2, args[1], JSBNullArgument::kAccepted)) {
        return false;
    }
    // A native client was found for `this`, so it is an object and toObject() holds.
    JS::RootedObject self(cx, &args.thisv().toObject());
    std::shared_ptr<JSFunctionWrapper> function;
    // For null the wrapper stays empty, and storing it is what removes the event's handler.
    if (jsb_is_function(args[1])) {
        JS::RootedValue owner(cx, args.thisv());
        function = jsb_share_wrapper(new JSFunctionWrapper(cx, self, args[1], owner));
    }
    if (JSB_SocketIODelegate* delegate = delegateOf(client)) {
        delegate->setHandler(eventName, std::move(function));
    }
    args.rval().setObject(*self);
    return true;
}

bool js_lark_SocketIO_getTag(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SIOClient* client = thisClient(args);
    if (client == nullptr) {
        return reportFailure(cx, __LINE__, "_js_get_SIOClient_tag", "Invalid Native Object");
    }
    args.rval().set(std_string_to_jsval(cx, client->getTag()));
    return true;
}

bool js_lark_SocketIO_setTag(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SIOClient* client = thisClient(args);
    if (client == nullptr) {
        return reportFailure(cx, __LINE__, "_js_set_SIOClient_tag", "Invalid Native Object");
    }
    std::string tag;
    // args.get(0) gives undefined when no argument was passed, where args[0] would read past the
    // end.
    if (!jsval_to_std_string_whole(cx, args.get(0), &tag)) {
        return reportFailure(cx, __LINE__, "_js_set_SIOClient_tag", "Error processing arguments");
    }
    client->setTag(tag);
    args.rval().setUndefined();
    return true;
}

const JSPropertySpec kClientProperties[] = {
    JS_PSGS("tag", js_lark_SocketIO_getTag, js_lark_SocketIO_setTag, JSPROP_ENUMERATE), JS_PS_END};

// The numbers only set each function's script-visible length; the argument counts are enforced
// inside the functions.
const JSFunctionSpec kClientFunctions[] = {
    JS_FN("send", js_lark_SocketIO_send, 1, kJsbEnumerable),
    JS_FN("emit", js_lark_SocketIO_emit, 2, kJsbEnumerable),
    JS_FN("disconnect", js_lark_SocketIO_disconnect, 0, kJsbEnumerable),
    JS_FN("on", js_lark_SocketIO_on, 2, kJsbEnumerable),
    JS_FS_END,
};

const JSFunctionSpec kSocketIOStatics[] = {
    JS_FN("connect", js_lark_SocketIO_connect, 1, kJsbEnumerable),
    JS_FN("close", js_lark_SocketIO_close, 0, kJsbEnumerable),
    JS_FS_END,
};

}  // namespace

// The methods and the tag accessor belong to client objects, while the statics sit on SocketIO
// itself. This must run before the first connect, which looks up the class registered here.
void register_lark_js_socketio(JSContext* cx, JS::HandleObject global) {
    JSBClassSpec spec;
    spec.name = "SocketIO";
    spec.typeName = kClientTypeName;
    spec.constructor = js_lark_SocketIO_constructor;
    spec.properties = kClientProperties;
    spec.methods = kClientFunctions;
    spec.statics = kSocketIOStatics;
    jsb_register_class(cx, global, nullptr, spec, nullptr);
}
