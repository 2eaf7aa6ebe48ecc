// The frames of a saved script stack as text, for error reports: one
// "function@file:line:column" per frame, innermost first.
#pragma once

#include <jsapi.h>

#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/ScriptPlace.h"

// Empty for a null stack or one that cannot be turned into text.
std::vector<std::string> jsb_script_stack_frames(JSContext* cx, JS::HandleObject stack);

// The file and line of the innermost frame of a saved stack that is the
// game's (the engine's own self-hosted frames skipped), and its column
// when asked; unknown for a null or empty stack.
ScriptPlace jsb_stack_top_place(JSContext* cx, JS::HandleObject stack, unsigned* column = nullptr);
