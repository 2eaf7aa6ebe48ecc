// A deterministic picture made by the test itself, for image tests that need
// pixels but no encoder. The generated fixtures come from the same picture
// (tests/fixtures/pictures.py) and carry their source pixels with them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tests/support/FileHelpers.h"

namespace lark {
namespace test {

// A deterministic picture: gradients, stripes, noise and, with alpha, a fully
// transparent band and graded alpha.
inline Bytes picture(int width, int height, int channels, uint32_t seed = 7) {
    Bytes out(size_t(width) * height * channels);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            unsigned char* p = &out[(size_t(y) * width + x) * channels];
            const unsigned char r = static_cast<unsigned char>(x * 255 / (width > 1 ? width - 1 : 1));
            const unsigned char g = static_cast<unsigned char>(((x / 3 + y / 4) % 2) ? 220 : y * 7);
            const unsigned char b = static_cast<unsigned char>((state >> 24) & 0xFF);
            if (channels == 1) {
                p[0] = static_cast<unsigned char>((r + g + b) / 3);
            } else if (channels == 2) {
                p[0] = static_cast<unsigned char>((r + g) / 2);
                p[1] =
                    static_cast<unsigned char>(x < width / 4 ? 0 : (y * 255) / (height > 1 ? height - 1 : 1));
            } else {
                p[0] = r;
                p[1] = g;
                p[2] = b;
                if (channels == 4) {
                    p[3] = static_cast<unsigned char>(
                        x < width / 4 ? 0 : (y * 255) / (height > 1 ? height - 1 : 1));
                }
            }
        }
    }
    return out;
}

}  // namespace test
}  // namespace lark
