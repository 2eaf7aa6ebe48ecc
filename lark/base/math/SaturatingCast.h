// A float as a whole number of the int range: values beyond it hold at its
// ends, NaN reads 0, the rest truncate toward zero. For sizes and counts a
// caller may set to anything (a file's font size), where a plain cast of
// an out-of-range float is undefined.
#pragma once

#include <cmath>
#include <cstdint>

namespace lark {

inline int32_t saturatingInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace lark
