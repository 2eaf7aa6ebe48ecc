#include "lark/base/math/Vec3.h"

#include <algorithm>

namespace lark {

Vec3 Vec3::fromColor(uint32_t color) {
    return Vec3(static_cast<float>((color >> 16) & 0xFFu) / 255.0f,
                static_cast<float>((color >> 8) & 0xFFu) / 255.0f,
                static_cast<float>(color & 0xFFu) / 255.0f);
}

void Vec3::normalizeSlow() {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    // Finite components whose squares overflow: bring the largest to 1 first
    // so that the length is representable.
    const float largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
    const float sx = x / largest;
    const float sy = y / largest;
    const float sz = z / largest;
    const float inv = 1.0f / std::sqrt(sx * sx + sy * sy + sz * sz);
    x = sx * inv;
    y = sy * inv;
    z = sz * inv;
}

}  // namespace lark
