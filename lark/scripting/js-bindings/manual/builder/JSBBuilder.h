// The hand-written part of the builder bindings: lk._Reader.create (a
// reader on the process-wide loader library, which also learns the
// script-side layer loader under the empty class name), `load` on readers
// and lk._Reader.loadScene with an owner and a parent size, and
// setCompletedAnimationCallback on lk.BuilderAnimationManager with a
// script function and its this-object; a reader's setAnimationManager that
// never leaves it without one, and the counted retain/release on both
// classes. Registered right after the
// generated builder classes, whose prototypes and constructor it extends.
#pragma once

#include <jsapi.h>

void register_lark_js_builder(JSContext* cx, JS::HandleObject global);
