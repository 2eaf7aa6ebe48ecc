// The global object SocketIO over lark::network::SocketIO: `SocketIO.connect
// (url[, options])` gives a client object with `on(event, fn)` (chainable;
// a second `on` for a name replaces the first), `send`, `emit`,
// `disconnect` and the property `tag`. Handlers get the event's data text,
// null for empty data, with the client object as `this`.
//
// Each client has one delegate of its own that keeps the client object
// alive and holds its handlers. The delegate ends, and with it the
// object's record, when the client is done: the "disconnect" event (the
// server's or the connection's close) or the script's disconnect; its
// object then raises "Invalid Native Object". The engine's release ends
// every client still open. Main thread only.
#pragma once

#include <jsapi.h>

// Registers the class on the global object (the 17th registration).
void register_lark_js_socketio(JSContext* cx, JS::HandleObject global);
