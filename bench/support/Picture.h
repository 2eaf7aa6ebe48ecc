// The 2048 x 2048 RGBA picture the image benchmarks decode, and its PNG
// encoding by libpng: smooth areas, edges and some noise, so that the
// compressed data and the filters are of a realistic mix.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace lark {
namespace bench {

using Bytes = std::vector<unsigned char>;

constexpr int kPictureSize = 2048;

inline const Bytes& rgbaPicture() {
    static const Bytes pixels = [] {
        constexpr int size = kPictureSize;
        Bytes out(size_t(size) * size * 4);
        uint32_t state = 12345;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                state = state * 1664525u + 1013904223u;
                unsigned char* p = &out[(size_t(y) * size + x) * 4];
                p[0] = static_cast<unsigned char>(x / 8);
                p[1] = static_cast<unsigned char>(((x / 64 + y / 64) % 2) ? 200 : y / 8);
                p[2] = static_cast<unsigned char>((x * y) >> 12 ^ ((state >> 28) & 0x3));
                p[3] = static_cast<unsigned char>(x < 256 ? 0 : (y / 8));
            }
        }
        return out;
    }();
    return pixels;
}

inline Bytes encodePng() {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kPictureSize;
    image.height = kPictureSize;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgbaPicture().data(), 0, nullptr);
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgbaPicture().data(), 0, nullptr)) {
        std::abort();
    }
    out.resize(size);
    return out;
}

}  // namespace bench
}  // namespace lark
