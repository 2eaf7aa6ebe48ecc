// Checks the extension controls and views make on numbers that scripts and
// data sources hand them: NaN and infinities are refused at the door
// rather than spread through positions and values.
#pragma once

#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"

namespace lark {
namespace extension {

inline bool isFinitePoint(const Vec2& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

inline bool isFiniteSize(const Size& size) {
    return std::isfinite(size.width) && std::isfinite(size.height);
}

// True, with a log line naming the operation, when the value is NaN or
// infinite: the caller then leaves its state as it was.
inline bool refusedNonFinite(double value, const char* className, const char* operation) {
    if (std::isfinite(value)) {
        return false;
    }
    log("%s::%s: %f is not a finite number; ignored", className, operation, value);
    return true;
}

}  // namespace extension
}  // namespace lark
