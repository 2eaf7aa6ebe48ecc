// The global constructor XMLHttpRequest over MinXmlHttpRequest: open, send,
// setRequestHeader, abort, the response-header reads, the handler
// properties (onload, onerror, ...), readyState, status, statusText,
// responseType, response, responseText, timeout and withCredentials, and
// `retain` / `release` for scripts that keep a request past its response.
//
// Calls on an object whose native is gone raise "Invalid getter call for
// property <name>", "Invalid setter call for property <name>" or "Invalid
// object call for function <name>". Every refused call raises an error a
// script can catch; none fails silently. Main thread only.
#pragma once

#include <jsapi.h>

// Registers the class on the global object (the 15th registration).
void register_lark_js_xmlhttprequest(JSContext* cx, JS::HandleObject global);
