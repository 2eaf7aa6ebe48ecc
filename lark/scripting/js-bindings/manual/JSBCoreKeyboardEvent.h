// `lk.EventKeyboard`: keyboard events made by scripts. The constructor hands
// its arguments to the script's global `parseKeyCode` for the key code and
// reads the second argument as the pressed flag. Main thread only.
#pragma once

#include <jsapi.h>

// The class on `lk`, its prototype's parent being the prototype of
// lark::Event when that is registered.
void jsb_register_keyboard_event_class(JSContext* cx, JS::HandleObject lk);

bool js_lark_EventKeyboard_constructor(JSContext* cx, unsigned argc, JS::Value* vp);
