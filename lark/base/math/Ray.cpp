#include "lark/base/math/Ray.h"

#include "lark/base/math/AABB.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/OBB.h"

namespace lark {

namespace {

float component(const Vec3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

}  // namespace

Ray::Ray() : origin(0.0f, 0.0f, 0.0f), direction(0.0f, 0.0f, 1.0f) {}

Ray::Ray(const Vec3& rayOrigin, const Vec3& rayDirection) : origin(rayOrigin), direction(rayDirection) {
    direction.normalize();
}

void Ray::transform(const Mat4& matrix) {
    matrix.transformPoint(&origin);
    matrix.transformVector(&direction);
    direction.normalize();
}

bool Ray::intersects(const AABB& box, float* distance) const {
    const Vec3& min = box.min;
    const Vec3& max = box.max;

    // An inverted axis leaves no point inside the box; without this a face
    // of the valid axes could still report a hit.
    if (min.x > max.x || min.y > max.y || min.z > max.z) {
        if (distance) {
            *distance = 0.0f;
        }
        return false;
    }

    if (origin.x > min.x && origin.x < max.x && origin.y > min.y && origin.y < max.y && origin.z > min.z &&
        origin.z < max.z) {
        return true;
    }

    bool hit = false;
    float best = 0.0f;
    // Faces in the order min-x, max-x, min-y, max-y, min-z, max-z. A face is
    // a candidate only when the ray starts on or beyond it and points back
    // towards it, so a zero or NaN direction component never divides.
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        const float o = component(origin, axis);
        const float d = component(direction, axis);
        for (int side = 0; side < 2; ++side) {
            const float face = side == 0 ? component(min, axis) : component(max, axis);
            const bool candidate = side == 0 ? (o <= face && d > 0.0f) : (o >= face && d < 0.0f);
            if (!candidate) {
                continue;
            }
            const float t = (face - o) / d;
            if (!(t >= 0.0f)) {
                continue;
            }
            const float hu = component(origin, u) + component(direction, u) * t;
            const float hv = component(origin, v) + component(direction, v) * t;
            const bool within = hu >= component(min, u) && hu <= component(max, u) &&
                                hv >= component(min, v) && hv <= component(max, v);
            if (within && (!hit || t < best)) {
                hit = true;
                best = t;
            }
        }
    }

    if (distance) {
        *distance = best;
    }
    return hit;
}

bool Ray::intersects(const OBB& box, float* distance) const {
    Mat4 frame;
    frame.m[0] = box.xAxis.x;
    frame.m[1] = box.xAxis.y;
    frame.m[2] = box.xAxis.z;
    frame.m[4] = box.yAxis.x;
    frame.m[5] = box.yAxis.y;
    frame.m[6] = box.yAxis.z;
    frame.m[8] = box.zAxis.x;
    frame.m[9] = box.zAxis.y;
    frame.m[10] = box.zAxis.z;
    frame.m[12] = box.center.x;
    frame.m[13] = box.center.y;
    frame.m[14] = box.center.z;

    // A singular frame would be used uninverted and test the ray against
    // an unrelated box; such a box has no volume to hit.
    if (!frame.inverse()) {
        if (distance) {
            *distance = 0.0f;
        }
        return false;
    }

    Ray local(*this);
    local.transform(frame);
    const Vec3 minCorner(-box.extents.x, -box.extents.y, -box.extents.z);
    return local.intersects(AABB(minCorner, box.extents), distance);
}

}  // namespace lark
