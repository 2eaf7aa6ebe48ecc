// The general pasteboard (stand-in): the desktop's clipboard when the
// host installs one (pelu in a window installs SDL's), else a text kept in
// the process. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pelu {

class Pasteboard {
public:
    struct Backend {
        std::function<std::optional<std::string>()> read;
        std::function<void(const std::string&)> write;
    };

    // Null when it holds no text.
    static std::optional<std::string> string();
    static void setString(const std::string& text);

    // An empty backend restores the in-process text (and empties it).
    static void setBackend(Backend backend);
};

}  // namespace pelu
