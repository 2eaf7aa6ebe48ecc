// The methods of ActionInterval that put the action into a new one and keep
// the same script object: `repeat`, `repeatForever`, `_speed` and `easing`.
// The script object then stands for the wrapping action, which holds the
// old one; the retains the script made on the old action move with it.
#pragma once

#include <jsapi.h>

void jsb_install_action_wrapping(JSContext* cx);
