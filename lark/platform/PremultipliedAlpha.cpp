/*
 * Scales the colour bytes of RGBA pixels by their alpha in integer arithmetic, and reverses it
 * into a separate output.
 */
#include "lark/platform/PremultipliedAlpha.h"

#include <cstdint>

namespace lark {

void premultiplyAlpha(unsigned char* rgba, size_t pixelCount) {
    // Written as plain byte arithmetic so that the compiler vectorises it.
    for (size_t i = 0; i < pixelCount; ++i) {
        unsigned char* p = rgba + i * 4;
        // The added 1 lets a shift replace the division and keeps opaque pixels exact: alpha 255
        // gives (c * 256) >> 8 = c.
        const uint32_t a = uint32_t(p[3]) + 1;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
}

void unpremultiplyAlpha(const unsigned char* rgba, unsigned char* out, size_t pixelCount) {
    for (size_t i = 0; i < pixelCount; ++i) {
        const unsigned char* p = rgba + i * 4;
        unsigned char* q = out + i * 4;
        const uint32_t a = p[3];
        if (a == 0) {
            q[0] = q[1] = q[2] = q[3] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            // Adding a / 2 rounds to nearest: c = 3, a = 191 gives 860 / 191 = 4. A colour above
            // its alpha would exceed 255, hence the clamp.
            const uint32_t straight = (uint32_t(p[c]) * 255 + a / 2) / a;
            q[c] = static_cast<unsigned char>(straight > 255 ? 255 : straight);
        }
        q[3] = static_cast<unsigned char>(a);
    }
}

}  // namespace lark
