// The global constructor WebSocket over lark::network::WebSocket:
// `new WebSocket(url[, protocols])`, `send`, `close`, `readyState`, the
// constants CONNECTING, OPEN, CLOSING and CLOSED, and the handler methods
// the script puts on the object ("onopen", "onmessage", "onclose",
// "onerror"), each called with an event object {type[, data]}.
//
// A delegate turns the transport's calls into those events and keeps the
// script object alive while the connection lasts. When the connection has
// closed, the object's record goes first and then the native socket and
// the delegate, so the object's send, close and readyState then raise
// "Invalid Native Object". Text messages arrive as strings of their whole
// length (NUL bytes included), binary ones as ArrayBuffers. Main thread
// only.
#pragma once

#include <jsapi.h>

// Registers the class on the global object (the 16th registration).
void register_lark_js_websocket(JSContext* cx, JS::HandleObject global);
