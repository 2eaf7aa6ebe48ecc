// Oriented boxes for the math tests, laid out field by field so that a test
// does not depend on the constructors it checks.
#pragma once

#include "lark/base/math/OBB.h"
#include "lark/base/math/Vec3.h"

namespace lark {
namespace test {

inline OBB makeBox(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis,
                   const Vec3& extents) {
    OBB box;
    box.center = center;
    box.xAxis = xAxis;
    box.yAxis = yAxis;
    box.zAxis = zAxis;
    box.extents = extents;
    box.extentX = xAxis * extents.x;
    box.extentY = yAxis * extents.y;
    box.extentZ = zAxis * extents.z;
    return box;
}

}  // namespace test
}  // namespace lark
