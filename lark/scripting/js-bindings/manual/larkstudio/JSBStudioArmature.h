// The hand-written part of `lks`: script callbacks of an armature
// animation's movement and frame events and of asynchronous file loading,
// the calculated outline of a collider body, property accessors on the
// armature data records, the older action store's initialisation from JSON
// text and the easing parameters of timeline frames. Registered right after
// the generated `lks` classes, whose prototypes it extends.
#pragma once

#include <jsapi.h>

void register_lark_js_studio(JSContext* cx, JS::HandleObject global);
