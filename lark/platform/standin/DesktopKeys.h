// The key codes a desktop window hands to the engine's keyboard events.
//
// The engine fixes the numbers of escape and the cursor and editing keys
// below; the scripts' own key names must resolve to the same numbers. The
// other keys are numbered by this window: up and down follow left and
// right; keys with an ASCII code (letters in lower case, digits, space,
// backspace, tab, return) are kAsciiBase plus that code ("a" 353, "1" 305,
// space 288, return 269); function keys are kFunctionBase plus their
// number.
#pragma once

#include <cstdint>

namespace lark {
namespace standin {

enum DesktopKey : int32_t {
    kKeyEscape = 6,
    kKeyHome = 21,
    kKeyDelete = 23,
    kKeyEnd = 24,
    kKeyLeftArrow = 26,
    kKeyRightArrow = 27,
    kKeyUpArrow = 28,
    kKeyDownArrow = 29,
    kKeyKeypadHome = 36,
    kKeyKeypadDelete = 46,
    kAsciiBase = 256,
    kFunctionBase = 512,
};

// The engine key code of an SDL key (SDL_Keycode), or -1 for keys the
// window does not report.
int32_t desktopKeyCode(int32_t sdlKey);

}  // namespace standin
}  // namespace lark
