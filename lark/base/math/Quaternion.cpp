/*
 * Builds, composes and normalises rotation quaternions in float arithmetic. The static functions
 * write through dst without a null check, and the header's constructors, setters and operator*
 * forward to them. createFromAxisAngle relies on Vec3::normalize for its axis, while normalize()
 * works in place, with a separate path for squares that overflow.
 */
#include "lark/base/math/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "lark/base/math/Mat4.h"

namespace lark {

namespace {

// Below this length a quaternion is left as it is.
constexpr float kQuaternionMinLength = 1e-6f;

}  // namespace

Quaternion::Quaternion(const Mat4& m) : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {
    m.getRotation(this);
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst) {
    const float halfAngle = angle * 0.5f;
    // Half a turn about (0, 0, 2) gives n = (0, 0, 1) and a result of about (0, 0, 1, 0).
    const float sinHalf = std::sin(halfAngle);
    Vec3 n(axis);
    n.normalize();
    dst->x = n.x * sinHalf;
    dst->y = n.y * sinHalf;
    dst->z = n.z * sinHalf;
    dst->w = std::cos(halfAngle);
}

void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst) {
    // All four sums are taken before dst is written, because multiply(q) passes this as both q1
    // and dst.
    const float nx = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
    const float ny = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    const float nz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    const float nw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    dst->x = nx;
    dst->y = ny;
    dst->z = nz;
    dst->w = nw;
}

void Quaternion::normalize() {
    const float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) return;

    if (!std::isfinite(n)) {
        // A non-finite component leaves no rotation to keep.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w)) return;
        // Finite components whose squares overflow: scale the largest to 1
        // first so that the length is representable.
        const float largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z), std::fabs(w)});
        // For example (3e30, 4e30, 0, 0) becomes (0.75, 1, 0, 0), then (0.6, 0.8, 0, 0).
        x /= largest;
        y /= largest;
        z /= largest;
        w /= largest;
        const float inv = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
        return;
    }

    const float len = std::sqrt(n);
    // Also keeps an all-zero quaternion from dividing by zero.
    if (len < kQuaternionMinLength) return;
    const float inv = 1.0f / len;
    x *= inv;
    y *= inv;
    z *= inv;
    w *= inv;
}

}  // namespace lark
