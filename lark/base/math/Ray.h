// Ray: a start point and a unit direction, tested against boxes.
//
// Used for picking; the distance written by the box tests is measured
// along the direction from the origin.
#pragma once

#include "lark/base/math/Vec3.h"

namespace lark {

class AABB;
class Mat4;
class OBB;

class Ray {
public:
    // Origin (0, 0, 0), direction (0, 0, 1).
    Ray();
    // The direction is normalised; a zero direction stays zero and such a
    // ray hits nothing unless it starts inside the box.
    Ray(const Vec3& rayOrigin, const Vec3& rayDirection);

    // Origin as a point (w = 1), direction as a direction (w = 0), then
    // the direction normalised again.
    void transform(const Mat4& matrix);

    // Hit test against an axis-aligned box, bounds inclusive. A ray that
    // starts strictly inside returns true without writing the distance;
    // otherwise the distance to the nearest hit face is written (0 on a
    // miss). An empty box (min above max on any axis) is never hit.
    bool intersects(const AABB& box, float* distance = nullptr) const;

    // The same test in the box's own frame, against -extents..+extents.
    // A box whose axes do not span a frame (singular) is never hit.
    bool intersects(const OBB& box, float* distance = nullptr) const;

    Vec3 origin;
    Vec3 direction;
};

}  // namespace lark
