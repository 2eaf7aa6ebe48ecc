// The hand-written part of `lks` for armatures: script callbacks of an
// animation's movement and frame events and of asynchronous file loading,
// the calculated outline of a collider body, and property accessors on the
// armature data records. Registered right after the generated `lks`
// classes, whose prototypes it extends.
#pragma once

#include <jsapi.h>

void register_lark_js_studio(JSContext* cx, JS::HandleObject global);
