// Width and height in points (floats).
#pragma once

#include <cmath>

#include "lark/base/math/MathBase.h"

namespace lark {

class Size {
public:
    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}

    void setSize(float w, float h) {
        width = w;
        height = h;
    }

    // Both components differ by less than 2^-23.
    bool equals(const Size& other) const {
        return std::fabs(width - other.width) < kFloatEpsilon &&
               std::fabs(height - other.height) < kFloatEpsilon;
    }

    // Component-wise; dividing by zero gives the float results (inf or NaN).
    constexpr Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    constexpr Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    constexpr Size operator*(float a) const { return Size(width * a, height * a); }
    constexpr Size operator/(float a) const { return Size(width / a, height / a); }

    static const Size ZERO;

    float width;
    float height;
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

}  // namespace lark
