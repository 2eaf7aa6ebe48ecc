/*
 * Keeps the pasteboard's text in memory unless a backend supplies its own read and write.
 */
#include "app/ios/device/Pasteboard.h"

#include <utility>

#include "app/ios/shell/ShellJournal.h"

namespace pelu {

namespace {

Pasteboard::Backend s_pasteboardBackend;
std::optional<std::string> s_pasteboardText;

}  // namespace

std::optional<std::string> Pasteboard::string() {
    if (s_pasteboardBackend.read) {
        return s_pasteboardBackend.read();
    }
    return s_pasteboardText;
}

void Pasteboard::setString(const std::string& text) {
    // Only the size is journaled, not the text: "hello" gives "pasteboard: set 5 bytes".
    ShellJournal::shared().record("pasteboard: set " + std::to_string(text.size()) + " bytes");
    if (s_pasteboardBackend.write) {
        s_pasteboardBackend.write(text);
        return;
    }
    s_pasteboardText = text;
}

void Pasteboard::setBackend(Backend backend) {
    s_pasteboardBackend = std::move(backend);
    // Text kept under the earlier backend is dropped, so it cannot show up after the switch.
    s_pasteboardText.reset();
}

}  // namespace pelu
