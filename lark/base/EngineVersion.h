// The engine's version text, as reported in the settings, the debug
// console and to scripts.
#pragma once

namespace lark {

// "lark-1.0.0"
const char* engineVersion();

}  // namespace lark
