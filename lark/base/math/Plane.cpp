#include "lark/base/math/Plane.h"

#include <cmath>

#include "lark/base/math/MathBase.h"

namespace lark {

Plane::Plane() : normal(0.0f, 0.0f, 1.0f), dist(0.0f) {}

void Plane::initPlane(const Vec3& planeNormal, float planeDist) {
    const float length = planeNormal.length();
    // Dividing by a zero or non-finite length would leave infinite or NaN
    // fields; the degenerate plane instead classifies every point as lying
    // in it, which culls nothing.
    if (!(length >= kMathTolerance) || !std::isfinite(length)) {
        normal = Vec3::ZERO;
        dist = 0.0f;
        return;
    }
    const float k = 1.0f / length;
    normal = planeNormal * k;
    dist = planeDist * k;
}

PointSide Plane::getSide(const Vec3& point) const {
    const float d = normal.dot(point) - dist;
    if (d > 0.0f) {
        return PointSide::FRONT_PLANE;
    }
    if (d < 0.0f) {
        return PointSide::BEHIND_PLANE;
    }
    return PointSide::IN_PLANE;
}

}  // namespace lark
