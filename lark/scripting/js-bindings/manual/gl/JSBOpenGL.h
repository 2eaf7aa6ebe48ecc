// The `gl` object, OpenGL ES 2.0 for scripts in WebGL's vocabulary (object
// names as plain numbers; the functions beginning with "_" take or return
// them), and lk.GLNode, the node whose script draws with it.
//
// Every function checks its exact argument count and converts each
// argument, failing with "Invalid number of arguments" or "Error
// processing arguments" (and a log line naming it) before GL is touched.
// Arrays are checked against what GL will read or write. GL's own errors
// are left to scripts (`getError`). Main thread only, with the GL context
// current.
#pragma once

#include <jsapi.h>

// Creates global.gl and lk.GLNode (the sixth registration).
void register_lark_js_opengl(JSContext* cx, JS::HandleObject global);
