#include "lark/base/math/Frustum.h"

#include "lark/base/math/AABB.h"
#include "lark/base/math/Mat4.h"

namespace lark {

bool Frustum::initFrustum(const Mat4& viewProjection) {
    _initialized = true;

    // Each clip-space bound (row 3 plus or minus row 0, 1 or 2) gives one
    // plane; the sign is flipped so that the normal points outwards.
    const float* m = viewProjection.m;
    _planes[LEFT].initPlane(Vec3(-(m[3] + m[0]), -(m[7] + m[4]), -(m[11] + m[8])), m[15] + m[12]);
    _planes[RIGHT].initPlane(Vec3(-(m[3] - m[0]), -(m[7] - m[4]), -(m[11] - m[8])), m[15] - m[12]);
    _planes[BOTTOM].initPlane(Vec3(-(m[3] + m[1]), -(m[7] + m[5]), -(m[11] + m[9])), m[15] + m[13]);
    _planes[TOP].initPlane(Vec3(-(m[3] - m[1]), -(m[7] - m[5]), -(m[11] - m[9])), m[15] - m[13]);
    _planes[NEAR_PLANE].initPlane(Vec3(-(m[3] + m[2]), -(m[7] + m[6]), -(m[11] + m[10])), m[15] + m[14]);
    _planes[FAR_PLANE].initPlane(Vec3(-(m[3] - m[2]), -(m[7] - m[6]), -(m[11] - m[10])), m[15] - m[14]);
    return true;
}

bool Frustum::isOutOfFrustum(const AABB& box) const {
    if (!_initialized) {
        return false;
    }

    const int count = _clipZ ? PLANE_COUNT : NEAR_PLANE;
    for (int i = 0; i < count; ++i) {
        const Plane& plane = _planes[i];
        const Vec3& n = plane.normal;
        // The corner furthest against the normal: if even it is in front,
        // the whole box is.
        const Vec3 corner(n.x < 0.0f ? box.max.x : box.min.x, n.y < 0.0f ? box.max.y : box.min.y,
                          n.z < 0.0f ? box.max.z : box.min.z);
        if (plane.getSide(corner) == PointSide::FRONT_PLANE) {
            return true;
        }
    }
    return false;
}

}  // namespace lark
