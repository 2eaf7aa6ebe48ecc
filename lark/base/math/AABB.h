// Axis-aligned bounding box: the lowest and the highest corner.
//
// A plain record that cameras cull against and rays are tested against.
// A box whose min lies above its max on any axis is empty; the default
// box is empty on all three.
#pragma once

#include "lark/base/math/Vec3.h"

namespace lark {

class AABB {
public:
    // The empty box: min (99999, 99999, 99999), max (-99999, -99999, -99999).
    AABB();
    AABB(const Vec3& minCorner, const Vec3& maxCorner);

    Vec3 min;
    Vec3 max;
};

}  // namespace lark
