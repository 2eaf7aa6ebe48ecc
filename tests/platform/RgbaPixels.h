// Decoded images as 8-bit RGBA, compared byte by byte: the widening of the
// engine's pixel formats, premultiplication and the largest difference.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "lark/platform/Image.h"
#include "tests/support/FileHelpers.h"

namespace lark {
namespace test {

// The image's pixels widened to RGBA (I8, AI88, RGB888, RGBA8888).
inline Bytes toRgba(Image& image) {
    const size_t count = size_t(image.getWidth()) * image.getHeight();
    Bytes out(count * 4);
    const unsigned char* in = image.getData();
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = &out[i * 4];
        switch (image.getRenderFormat()) {
            case PixelFormat::I8:
                p[0] = p[1] = p[2] = in[i];
                p[3] = 255;
                break;
            case PixelFormat::AI88:
                p[0] = p[1] = p[2] = in[i * 2];
                p[3] = in[i * 2 + 1];
                break;
            case PixelFormat::RGB888:
                p[0] = in[i * 3];
                p[1] = in[i * 3 + 1];
                p[2] = in[i * 3 + 2];
                p[3] = 255;
                break;
            default:
                p[0] = in[i * 4];
                p[1] = in[i * 4 + 1];
                p[2] = in[i * 4 + 2];
                p[3] = in[i * 4 + 3];
                break;
        }
    }
    return out;
}

inline Bytes premultiplied(Bytes rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            rgba[i + c] = static_cast<unsigned char>((rgba[i + c] * (a + 1)) >> 8);
        }
    }
    return rgba;
}

// Largest difference of any byte; the sizes must match.
inline int maxDifference(const Bytes& a, const Bytes& b) {
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    return worst;
}

}  // namespace test
}  // namespace lark
