/*
 * Walks the bytes one character at a time: the lead byte sets how many bytes follow and the range
 * of the second, which is where overlong forms, surrogates and too-large code points show. Empty
 * input is well formed.
 */
#include "app/ios/shell/Utf8Text.h"

namespace pelu {

bool isWellFormedUtf8(const char* bytes, std::size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead == 0xE0) {
            extra = 2;
            low = 0xA0;
        } else if (lead == 0xED) {
            // Surrogates start at ED A0 80 (U+D800), so the second byte stops at 9F.
            extra = 2;
            high = 0x9F;
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            extra = 2;
        } else if (lead == 0xF0) {
            extra = 3;
            low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            extra = 3;
        } else if (lead == 0xF4) {
            extra = 3;
            high = 0x8F;
        } else {
            return false;
        }
        // Must come before the reads below: E2 82 at the end leaves 2 bytes where extra is 2, so
        // the third is absent.
        if (length - i <= extra) {
            return false;
        }
        if (p[i + 1] < low || p[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k <= extra; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace pelu
