// Rotation quaternion (x, y, z, w), vector part first; identity (0, 0, 0, 1).
//
// The rotation of 3D nodes, cameras and physics bodies, and of rotation
// properties in material files.
#pragma once

#include "lark/base/math/Vec3.h"

namespace lark {

class Mat4;

class Quaternion {
public:
    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // Rotation by angle (radians) about axis, as createFromAxisAngle.
    Quaternion(const Vec3& axis, float angle) { createFromAxisAngle(axis, angle, this); }
    // The rotation part of the matrix (Mat4::getRotation); the identity when
    // the matrix has none.
    explicit Quaternion(const Mat4& m);

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    // As the axis-angle constructor.
    void set(const Vec3& axis, float angle) { createFromAxisAngle(axis, angle, this); }
    void setIdentity() { *this = Quaternion(); }

    // (n.x s, n.y s, n.z s, cos h) with h = angle / 2, s = sin h and n the
    // normalised axis (a zero axis stays zero). The axis is not changed.
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);

    // this = this * q.
    void multiply(const Quaternion& q) { multiply(*this, q, this); }
    // dst = q1 * q2; dst may alias either input.
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);

    Quaternion operator*(const Quaternion& q) const {
        Quaternion result;
        multiply(*this, q, &result);
        return result;
    }

    // Scales to unit length in place. Unchanged when the squared length is
    // exactly 1, when the length is below 1e-6, or when a component is not
    // finite.
    void normalize();

    constexpr bool operator==(const Quaternion& q) const {
        return x == q.x && y == q.y && z == q.z && w == q.w;
    }
    constexpr bool operator!=(const Quaternion& q) const { return !(*this == q); }

    static const Quaternion IDENTITY;

    float x;
    float y;
    float z;
    float w;
};

inline constexpr Quaternion Quaternion::IDENTITY{};

}  // namespace lark
