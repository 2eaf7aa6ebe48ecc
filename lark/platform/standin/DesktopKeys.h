// The key codes a desktop window hands to the engine's keyboard events.
//
// Escape and the cursor and editing keys take the numbers the engine fixes
// (EngineKeyCodes.h). The other keys are numbered by this window: up and
// down follow left and right; keys with an ASCII code (letters in lower
// case, digits, space, backspace, tab, return) are kAsciiBase plus that
// code ("a" 353, "1" 305, space 288, return 269); function keys are
// kFunctionBase plus their number.
#pragma once

#include <cstdint>

#include "lark/base/EngineKeyCodes.h"

namespace lark {
namespace standin {

enum DesktopKey : int32_t {
    kKeyEscape = engine_keys::kEscape,
    kKeyHome = engine_keys::kHome,
    kKeyDelete = engine_keys::kDelete,
    kKeyEnd = engine_keys::kEnd,
    kKeyLeftArrow = engine_keys::kLeftArrow,
    kKeyRightArrow = engine_keys::kRightArrow,
    kKeyUpArrow = 28,
    kKeyDownArrow = 29,
    kKeyKeypadHome = engine_keys::kKeypadHome,
    kKeyKeypadDelete = engine_keys::kKeypadDelete,
    kAsciiBase = 256,
    kFunctionBase = 512,
};

// The engine key code of an SDL key (SDL_Keycode), or -1 for keys the
// window does not report.
int32_t desktopKeyCode(int32_t sdlKey);

}  // namespace standin
}  // namespace lark
