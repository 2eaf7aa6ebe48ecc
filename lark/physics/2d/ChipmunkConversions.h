// Conversions between the engine's float vectors and Chipmunk's double
// vectors, shared by the 2D physics sources. Private to lark/physics/2d.
#pragma once

#include <chipmunk/chipmunk.h>

#include <cmath>

#include "lark/base/math/Vec2.h"

namespace lark {

inline cpVect toChipmunk(const Vec2& v) {
    return cpv(static_cast<cpFloat>(v.x), static_cast<cpFloat>(v.y));
}

inline Vec2 fromChipmunk(const cpVect& v) {
    return Vec2(static_cast<float>(v.x), static_cast<float>(v.y));
}

inline bool isFinite(const Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace lark
