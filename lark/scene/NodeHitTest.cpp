/*
 * Finds where a screen point's ray meets a node's plane and whether that spot lies in a rectangle.
 * The point is unprojected at the near and far depths, both results are moved into node space, and
 * the plane comes from two edges of the rectangle. Each early return leaves hitPoint untouched.
 */
#include "lark/scene/NodeHitTest.h"

#include <cmath>

#include "lark/scene/Camera.h"

namespace lark {

namespace {

Vec3 toLocal(const Mat4& worldToLocal, const Vec3& point) {
    Vec3 local;
    worldToLocal.transformVector(point.x, point.y, point.z, 1.0f, &local);
    return local;
}

bool allFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

bool screenPointInNodeRect(const Vec2& screenPoint, Camera* camera, const Mat4& worldToLocal,
                           const Rect& rect, Vec3* hitPoint) {
    // The negated comparisons refuse a NaN width or height as well.
    if (camera == nullptr || !(rect.size.width > 0.0f) || !(rect.size.height > 0.0f)) {
        return false;
    }

    const Vec3 nearPoint =
        toLocal(worldToLocal, camera->unprojectGL(Vec3(screenPoint.x, screenPoint.y, -1.0f)));
    const Vec3 farPoint =
        toLocal(worldToLocal, camera->unprojectGL(Vec3(screenPoint.x, screenPoint.y, 1.0f)));
    const Vec3 ray = farPoint - nearPoint;

    const Vec3 corner(rect.origin.x, rect.origin.y, 0.0f);
    const Vec3 alongX = Vec3(rect.origin.x + rect.size.width, rect.origin.y, 0.0f) - corner;
    const Vec3 alongY = Vec3(rect.origin.x, rect.origin.y + rect.size.height, 0.0f) - corner;
    Vec3 normal;
    Vec3::cross(alongX, alongY, &normal);

    // A ray along the plane never meets it; a degenerate camera or transform
    // must not turn into a NaN hit point.
    const float denominator = normal.dot(ray);
    if (denominator == 0.0f || !std::isfinite(denominator)) {
        return false;
    }
    // Near z = 10 and far z = -10 over a 2 by 3 rectangle give normal z = 6, denominator -120 and
    // t = -60 / -120 = 0.5.
    const float t = (normal.dot(corner) - normal.dot(nearPoint)) / denominator;
    const Vec3 hit = nearPoint + ray * t;
    if (!std::isfinite(t) || !allFinite(hit)) {
        return false;
    }

    if (hitPoint != nullptr) {
        *hitPoint = hit;
    }
    return rect.containsPoint(Vec2(hit.x, hit.y));
}

}  // namespace lark
