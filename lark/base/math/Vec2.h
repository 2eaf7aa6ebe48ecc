// Two-component float vector, also the engine's point type.
//
// Trivial arithmetic is inline; normalising keeps unit vectors bit-for-bit
// unchanged and leaves vectors shorter than kMathTolerance alone.
#pragma once

#include <cfloat>
#include <cmath>

#include "lark/base/math/MathBase.h"

namespace lark {

class Vec2 {
public:
    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    void set(float xx, float yy) {
        x = xx;
        y = yy;
    }

    // Both components differ by less than 2^-23.
    bool equals(const Vec2& other) const {
        return std::fabs(x - other.x) < kFloatEpsilon && std::fabs(y - other.y) < kFloatEpsilon;
    }

    // Exact comparison; use equals() for the tolerant one.
    constexpr bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vec2& v) const { return !(*this == v); }

    constexpr Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    constexpr Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    constexpr Vec2 operator-() const { return Vec2(-x, -y); }
    constexpr Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    constexpr Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    Vec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }

    constexpr float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    constexpr float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(x * x + y * y); }

    // Scales to unit length in place. Unchanged when the squared length is
    // exactly 1, when the length is below kMathTolerance, or when a
    // component is not finite (there is no direction to keep).
    void normalize() {
        const float n = x * x + y * y;
        if (n == 1.0f) return;
        if (!(n <= FLT_MAX)) {  // overflowed, or NaN
            normalizeSlow();
            return;
        }
        const float len = std::sqrt(n);
        if (len < kMathTolerance) return;
        const float inv = 1.0f / len;
        x *= inv;
        y *= inv;
    }

    Vec2 getNormalized() const {
        Vec2 v(*this);
        v.normalize();
        return v;
    }

    // This point rotated counter-clockwise by angle (radians) about pivot.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    // Intersection of the lines AB and CD (not the segments). On success
    // the crossing is A + S * (B - A) = C + T * (D - C); S and T are written
    // when their pointers are given. False when A == B, C == D, the lines
    // are parallel or collinear, or the determinant of the two directions is
    // not finite (NaN input, or coordinates so large that it overflows).
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                float* S = nullptr, float* T = nullptr);

    static const Vec2 ZERO;

    float x;
    float y;

private:
    // Squared length overflowed or is NaN.
    void normalizeSlow();
};

inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};

inline constexpr Vec2 operator*(float s, const Vec2& v) {
    return v * s;
}

}  // namespace lark
