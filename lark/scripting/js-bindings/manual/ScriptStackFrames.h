// The frames of a saved script stack as text, for error reports: one
// "function@file:line:column" per frame, innermost first.
#pragma once

#include <jsapi.h>

#include <string>
#include <vector>

// Empty for a null stack or one that cannot be turned into text.
std::vector<std::string> jsb_script_stack_frames(JSContext* cx, JS::HandleObject stack);
