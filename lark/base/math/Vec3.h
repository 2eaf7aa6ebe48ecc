// Three-component float vector: positions, directions, scales.
//
// Trivial arithmetic is inline; normalising keeps unit vectors bit-for-bit
// unchanged and leaves vectors shorter than kMathTolerance alone.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "lark/base/math/MathBase.h"

namespace lark {

class Vec3 {
public:
    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }

    // 0xRRGGBB to (RR, GG, BB) / 255; the top byte is ignored.
    static Vec3 fromColor(uint32_t color);

    constexpr bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const Vec3& v) const { return !(*this == v); }

    constexpr Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    constexpr Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    constexpr Vec3 operator-() const { return Vec3(-x, -y, -z); }
    constexpr Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    constexpr Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    constexpr float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static constexpr float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    // dst = a x b; dst may alias a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst) {
        const float cx = a.y * b.z - a.z * b.y;
        const float cy = a.z * b.x - a.x * b.z;
        const float cz = a.x * b.y - a.y * b.x;
        dst->x = cx;
        dst->y = cy;
        dst->z = cz;
    }

    // dst = a - b.
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst) {
        dst->x = a.x - b.x;
        dst->y = a.y - b.y;
        dst->z = a.z - b.z;
    }

    constexpr float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }

    // Scales to unit length in place. Unchanged when the squared length is
    // exactly 1, when the length is below kMathTolerance, or when a
    // component is not finite (there is no direction to keep).
    void normalize() {
        const float n = x * x + y * y + z * z;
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
        z *= inv;
    }

    Vec3 getNormalized() const {
        Vec3 v(*this);
        v.normalize();
        return v;
    }

    static const Vec3 ZERO;

    float x;
    float y;
    float z;

private:
    // Squared length overflowed or is NaN.
    void normalizeSlow();
};

inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};

inline constexpr Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}

}  // namespace lark
