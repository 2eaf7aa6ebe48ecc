/*
 * Translates SDL key codes to engine key numbers, by table for the named keys and by arithmetic
 * for ASCII and function keys.
 */
#include "lark/platform/standin/DesktopKeys.h"

#include <SDL2/SDL_keycode.h>

namespace lark {
namespace standin {

int32_t desktopKeyCode(int32_t sdlKey) {
    struct Entry {
        int32_t sdl;
        int32_t engine;
    };
    static constexpr Entry kNamed[] = {
        {SDLK_ESCAPE, kKeyEscape},   {SDLK_HOME, kKeyHome},
        {SDLK_DELETE, kKeyDelete},   {SDLK_END, kKeyEnd},
        {SDLK_LEFT, kKeyLeftArrow},  {SDLK_RIGHT, kKeyRightArrow},
        {SDLK_UP, kKeyUpArrow},      {SDLK_DOWN, kKeyDownArrow},
        {SDLK_KP_7, kKeyKeypadHome}, {SDLK_KP_PERIOD, kKeyKeypadDelete},
    };
    for (const Entry& entry : kNamed) {
        if (entry.sdl == sdlKey) {
            return entry.engine;
        }
    }
    // SDL names these keys by their (lower-case) ASCII code.
    if (sdlKey == SDLK_BACKSPACE || sdlKey == SDLK_TAB || sdlKey == SDLK_RETURN || sdlKey == SDLK_SPACE ||
        (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) || (sdlKey >= SDLK_a && sdlKey <= SDLK_z)) {
        // The offset keeps the ASCII order: "z" is 122 and gives 256 + 122 = 378.
        return kAsciiBase + sdlKey;
    }
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) {
        // SDL numbers F1 to F12 consecutively, so the difference is the key's number less one: F1
        // gives 512 + 1 + 0 = 513 and F12 gives 524.
        return kFunctionBase + 1 + (sdlKey - SDLK_F1);
    }
    return -1;
}

}  // namespace standin
}  // namespace lark
