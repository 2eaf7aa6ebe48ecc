// The desktop's clipboard and screen saver, reached through the window
// system when pelu runs in a window (SDL2); unavailable headless.
#pragma once

#include <optional>
#include <string>

namespace lark {
namespace standin {

class DesktopClipboard {
public:
    // True when the window system is running.
    static bool isAvailable();
    // Null when the clipboard holds no text.
    static std::optional<std::string> read();
    static void write(const std::string& text);
    // The screen stays on while the idle timer is disabled.
    static void setScreenSaverEnabled(bool enabled);
};

}  // namespace standin
}  // namespace lark
