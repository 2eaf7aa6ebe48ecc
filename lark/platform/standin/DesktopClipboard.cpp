/*
 * Passes clipboard text and the screen saver switch on to SDL, and does nothing while SDL's video
 * subsystem is not initialised.
 */
#include "lark/platform/standin/DesktopClipboard.h"

#include <SDL2/SDL.h>

namespace lark {
namespace standin {

bool DesktopClipboard::isAvailable() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

std::optional<std::string> DesktopClipboard::read() {
    if (!isAvailable() || SDL_HasClipboardText() != SDL_TRUE) {
        return std::nullopt;
    }
    char* text = SDL_GetClipboardText();
    if (text == nullptr) {
        return std::nullopt;
    }
    // SDL allocates the text for the caller, so it is copied and then released with SDL_free.
    std::string copy(text);
    SDL_free(text);
    return copy;
}

void DesktopClipboard::write(const std::string& text) {
    if (isAvailable()) {
        SDL_SetClipboardText(text.c_str());
    }
}

void DesktopClipboard::setScreenSaverEnabled(bool enabled) {
    if (!isAvailable()) {
        return;
    }
    if (enabled) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

}  // namespace standin
}  // namespace lark
