/*
 * Turns base64 text into bytes in one pass. A lookup table built at compile time maps each
 * character to its 6-bit value, and an accumulator gathers four of them before three bytes are
 * written. The first '=' flushes what a shorter last group holds and ends the loop. The buffer
 * reaches the caller only on success.
 */
#include "lark/base/Base64.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "lark/base/Log.h"

namespace lark {
namespace {

// Lies outside 0 to 63, so it cannot be mistaken for a decoded value.
constexpr signed char kNotInAlphabet = -1;

constexpr std::array<signed char, 256> makeDecodeTable() {
    std::array<signed char, 256> table{};
    for (auto& entry : table) entry = kNotInAlphabet;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return table;
}

constexpr std::array<signed char, 256> kDecodeTable = makeDecodeTable();

}  // namespace

std::size_t base64Decode(const unsigned char* in, std::size_t inLength, unsigned char** out) {
    if (!out) {
        log("base64Decode: called without an output pointer");
        return 0;
    }
    *out = nullptr;
    if (!in) inLength = 0;

    // Every 4 text bytes give at most 3 output bytes; a padded tail needs
    // its '=' inside the text, so the tail also fits.
    auto* buffer = static_cast<unsigned char*>(std::malloc(inLength / 4 * 3 + 1));
    // The extra byte keeps the requested size above zero, so null means a failed allocation even
    // for empty text.
    if (!buffer) return 0;

    uint32_t bits = 0;
    int pending = 0;
    std::size_t written = 0;
    bool error = false;
    for (std::size_t i = 0; i < inLength; ++i) {
        const unsigned char c = in[i];
        if (c == '=') {
            switch (pending) {
                case 1:
                    std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing\n");
                    error = true;
                    break;
                // Two characters hold 12 bits, the low 4 of them filler: "QQ==" gives 16 and 16,
                // so bits is 1040 and 1040 >> 4 is 65, 'A'.
                case 2:
                    buffer[written++] = static_cast<unsigned char>(bits >> 4);
                    break;
                case 3:
                    buffer[written++] = static_cast<unsigned char>(bits >> 10);
                    buffer[written++] = static_cast<unsigned char>(bits >> 2);
                    break;
                default:
                    break;
            }
            // The breaks above leave only the switch; this one ends the loop.
            break;
        }
        const signed char value = kDecodeTable[c];
        if (value == kNotInAlphabet) continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        if (++pending == 4) {
            buffer[written++] = static_cast<unsigned char>(bits >> 16);
            buffer[written++] = static_cast<unsigned char>(bits >> 8);
            buffer[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            pending = 0;
        }
    }

    if (error) {
        log("Base64Utils: error decoding");
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    // May be 0 with a non-null buffer, as for empty text; the caller still has to free it.
    return written;
}

}  // namespace lark
