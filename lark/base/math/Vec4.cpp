/*
 * Unpacks a 32-bit colour into four floats from 0 to 1, highest byte first.
 */
#include "lark/base/math/Vec4.h"

namespace lark {

Vec4 Vec4::fromColor(uint32_t color) {
    // 0xFF000080 gives (1, 0, 0, 128/255).
    return Vec4(static_cast<float>((color >> 24) & 0xFFu) / 255.0f,
                static_cast<float>((color >> 16) & 0xFFu) / 255.0f,
                static_cast<float>((color >> 8) & 0xFFu) / 255.0f,
                static_cast<float>(color & 0xFFu) / 255.0f);
}

}  // namespace lark
