// Four-component float vector: homogeneous points and RGBA values.
#pragma once

#include <cstdint>

namespace lark {

// Every operation treats w like the other components: adding two points with w = 1 gives w = 2, so
// a caller working with homogeneous points has to deal with w itself.
class Vec4 {
public:
    // w starts at 0, unlike the identity Quaternion's 1, so a default Vec4 is not a homogeneous
    // point.
    constexpr Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    void set(const Vec4& v) { *this = v; }

    // 0xRRGGBBAA to (RR, GG, BB, AA) / 255.
    static Vec4 fromColor(uint32_t color);

    // Exact comparison with no tolerance; a NaN component makes a vector unequal even to itself.
    constexpr bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    constexpr bool operator!=(const Vec4& v) const { return !(*this == v); }

    constexpr Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    constexpr Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    constexpr Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    Vec4& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }

    float x;
    float y;
    float z;
    float w;
};

}  // namespace lark
