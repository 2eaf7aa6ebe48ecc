// Plane holding the points p with normal . p = dist, and the side test.
//
// Frustum planes use outward normals, so FRONT_PLANE means "outside".
#pragma once

#include "lark/base/math/Vec3.h"

namespace lark {

enum class PointSide {
    IN_PLANE = 0,
    FRONT_PLANE = 1,
    BEHIND_PLANE = 2,
};

class Plane {
public:
    // Normal (0, 0, 1), dist 0: the z = 0 plane.
    Plane();

    // Stores the normal scaled to unit length and dist scaled by the same
    // factor. A normal whose length is zero (below the math tolerance) or
    // not finite describes no plane: the result is the degenerate plane with
    // a zero normal and dist 0, on which every point lies (IN_PLANE), so it
    // never culls anything.
    void initPlane(const Vec3& planeNormal, float planeDist);

    // Sign of normal . point - dist: FRONT_PLANE above zero, BEHIND_PLANE
    // below, IN_PLANE otherwise (including NaN).
    PointSide getSide(const Vec3& point) const;

    Vec3 normal;
    float dist;
};

}  // namespace lark
