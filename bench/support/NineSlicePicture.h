// The 12 x 12 picture the UI drawing benchmarks slice with 4-point caps: a
// border of 4-pixel bands in four colours around a clear middle, so that
// whatever lies below shows through. Premultiplied RGBA; the caller
// releases the texture.
#pragma once

#include <cstdint>
#include <vector>

#include "lark/renderer/Texture2D.h"

namespace lark {
namespace bench {

constexpr int kNineSlicePicture = 12;
constexpr float kNineSliceCap = 4.0f;

inline Texture2D* newNineSlicePicture() {
    constexpr int side = kNineSlicePicture;
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * side + x) * 4];
            const bool middle = x >= 4 && x < 8 && y >= 4 && y < 8;
            if (middle) {
                continue;
            }
            p[0] = static_cast<uint8_t>(x < 4 ? 250 : 30);
            p[1] = static_cast<uint8_t>(y < 4 ? 220 : 60);
            p[2] = static_cast<uint8_t>(x >= 8 || y >= 8 ? 200 : 20);
            p[3] = 255;
        }
    }
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888, side,
                          side, Size(side, side));
    return texture;
}

}  // namespace bench
}  // namespace lark
