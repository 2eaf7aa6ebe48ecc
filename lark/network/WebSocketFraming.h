// How the WebSocket client cuts outgoing messages into fragments and checks
// the text it receives; plain functions, shared by the service thread and
// its tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lark {
namespace network {

// The next fragment of a message of `total` bytes of which `written` are
// out: its size and the library's write flags (text 0 or binary 1 for the
// first fragment, continuation 2 after it, plus no-FIN 0x40 while more
// fragments follow).
struct WsFragment {
    size_t size = 0;
    int flags = 0;
    bool last = true;
};

WsFragment nextWsFragment(bool binary, size_t total, size_t written, size_t fragmentSize);

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above
// U+10FFFF, no cut-off sequence at the end.
bool isValidUtf8(const char* bytes, size_t length);

}  // namespace network
}  // namespace lark
