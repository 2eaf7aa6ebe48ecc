// The hand-written part of `lkui`: a layout parameter's margin as a
// {left, top, right, bottom} record, and a script object as an edit box's
// delegate. Registered right after the generated `lkui` classes, whose
// prototypes it extends.
#pragma once

#include <jsapi.h>

void register_lark_js_ui(JSContext* cx, JS::HandleObject global);
