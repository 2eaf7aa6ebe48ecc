/*
 * Works out how an outgoing message is split into WebSocket fragments and whether received bytes
 * are well-formed UTF-8. Neither function keeps state: the caller passes in how much is already
 * written and asks again after each fragment. The UTF-8 check needs the whole message, since a
 * character may span two fragments.
 */
#include "lark/network/WebSocketFraming.h"

namespace lark {
namespace network {

namespace {

constexpr int kWriteText = 0;
constexpr int kWriteBinary = 1;
constexpr int kWriteContinuation = 2;
constexpr int kWriteNoFin = 0x40;

}  // namespace

// For 150000 bytes of text and a fragment size of 65536, successive calls give 65536 bytes (flags
// 0x40), 65536 (0x42) and 18928 (0x02, last).
WsFragment nextWsFragment(bool binary, size_t total, size_t written, size_t fragmentSize) {
    WsFragment fragment;
    const size_t remaining = written < total ? total - written : 0;
    fragment.size = remaining < fragmentSize ? remaining : fragmentSize;
    fragment.last = remaining <= fragmentSize;
    fragment.flags = written == 0 ? (binary ? kWriteBinary : kWriteText) : kWriteContinuation;
    if (!fragment.last) fragment.flags |= kWriteNoFin;
    return fragment;
}

bool isValidUtf8(const char* bytes, size_t length) {
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = text[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        // E2 82 AC needs two more bytes and has three left, so it passes; cut to E2 82 it fails
        // here.
        if (length - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = text[i + k];
            // The narrowed range applies to the second byte alone: E0 80 is refused because 80 is
            // below A0.
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (next < min || next > max) return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace network
}  // namespace lark
