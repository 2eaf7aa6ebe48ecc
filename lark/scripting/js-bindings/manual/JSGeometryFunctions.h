// The engine's vector arithmetic for scripts, computed with the engine's own
// single-precision rules: the point functions and glEnableVertexAttribs on
// `lk`, and the matrix, quaternion, oriented-box and ray functions on
// `lk.math`. None keeps state. Main thread only.
#pragma once

#include <jsapi.h>

// pAdd and the other point functions, and glEnableVertexAttribs.
void jsb_install_point_functions(JSContext* cx, JS::HandleObject lk);
// mat4Multiply and the other functions of the math object.
void jsb_install_math_functions(JSContext* cx, JS::HandleObject math);

// Both on `lk` and its `math` object (made when missing), as a registration
// of the script host.
void register_lark_js_geometry(JSContext* cx, JS::HandleObject global);
