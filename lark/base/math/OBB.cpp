/*
 * Tests oriented boxes for overlap by looking for an axis on which their projections are apart.
 * The work runs from box to corners, from corners to candidate axes, and from corners and axis to
 * an interval; the public members are thin wrappers that recompute the corners on each call. Only
 * center and the three extent vectors are read here, so changing the axes or extents alone has no
 * effect on the results.
 */
#include "lark/base/math/OBB.h"

namespace lark {

namespace {

Vec3 crossOf(const Vec3& a, const Vec3& b) {
    Vec3 result;
    Vec3::cross(a, b, &result);
    return result;
}

// The order is a contract: edgeDirection and faceDirection pick corners by number, so reordering
// them here would change the axes. corners must have room for eight.
void cornersOf(const OBB& box, Vec3* corners) {
    const Vec3& c = box.center;
    const Vec3& x = box.extentX;
    const Vec3& y = box.extentY;
    const Vec3& z = box.extentZ;
    corners[0] = c - x + y + z;
    corners[1] = c - x - y + z;
    corners[2] = c + x - y + z;
    corners[3] = c + x + y + z;
    corners[4] = c + x + y - z;
    corners[5] = c + x - y - z;
    corners[6] = c - x - y - z;
    corners[7] = c - x + y - z;
}

Vec3 edgeDirection(const Vec3* corners, int index) {
    switch (index) {
        case 0:
            // Corner 6 has all three extents subtracted, and 5, 7 and 1 each flip one of them, so
            // the differences are 2X, 2Y and 2Z.
            return (corners[5] - corners[6]).getNormalized();
        case 1:
            return (corners[7] - corners[6]).getNormalized();
        case 2:
            return (corners[1] - corners[6]).getNormalized();
        default:
            return Vec3();
    }
}

Vec3 faceDirection(const Vec3* corners, int index) {
    switch (index) {
        case 0:
            // In terms of the extents, the three cases point along X x Y, Y x Z and X x Z. Their
            // sign does not matter to the overlap test, since negating an axis mirrors both
            // intervals.
            return crossOf(corners[2] - corners[1], corners[0] - corners[1]).getNormalized();
        case 1:
            return crossOf(corners[5] - corners[2], corners[3] - corners[2]).getNormalized();
        case 2:
            return crossOf(corners[1] - corners[2], corners[5] - corners[2]).getNormalized();
        default:
            return Vec3();
    }
}

void intervalOf(const Vec3* corners, const Vec3& axis, float& min, float& max) {
    const float length = axis.length();
    // The factor is the same for both boxes, so it cannot change which interval lies below the
    // other. Starting from corner 0 rather than from zero matters for boxes that lie wholly to one
    // side of the origin.
    min = max = Vec3::dot(corners[0], axis) * length;
    for (int i = 1; i < 8; ++i) {
        const float projection = Vec3::dot(corners[i], axis) * length;
        if (projection < min) {
            min = projection;
        }
        if (projection > max) {
            max = projection;
        }
    }
}

// Touching intervals overlap; comparisons with NaN are false, so a box
// with NaN fields is never separated.
bool separatedOn(const Vec3* cornersA, const Vec3* cornersB, const Vec3& axis) {
    float minA, maxA, minB, maxB;
    intervalOf(cornersA, axis, minA, maxA);
    intervalOf(cornersB, axis, minB, maxB);
    return maxA < minB || maxB < minA;
}

}  // namespace

OBB::OBB() = default;

void OBB::getCorners(Vec3* corners) const {
    cornersOf(*this, corners);
}

void OBB::getInterval(const OBB& box, const Vec3& axis, float& min, float& max) {
    Vec3 corners[8];
    cornersOf(box, corners);
    intervalOf(corners, axis, min, max);
}

Vec3 OBB::getEdgeDirection(int index) const {
    Vec3 corners[8];
    cornersOf(*this, corners);
    return edgeDirection(corners, index);
}

Vec3 OBB::getFaceDirection(int index) const {
    Vec3 corners[8];
    cornersOf(*this, corners);
    return faceDirection(corners, index);
}

bool OBB::intersects(const OBB& other) const {
    // The corners are computed once per box; every candidate axis and every
    // interval is derived from them exactly as the public helpers would.
    Vec3 cornersA[8];
    Vec3 cornersB[8];
    cornersOf(*this, cornersA);
    cornersOf(other, cornersB);

    for (int i = 0; i < 3; ++i) {
        if (separatedOn(cornersA, cornersB, faceDirection(cornersA, i))) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (separatedOn(cornersA, cornersB, faceDirection(cornersB, i))) {
            return false;
        }
    }

    Vec3 edgesA[3];
    Vec3 edgesB[3];
    for (int i = 0; i < 3; ++i) {
        edgesA[i] = edgeDirection(cornersA, i);
        edgesB[i] = edgeDirection(cornersB, i);
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Parallel edges have a zero cross product; both intervals are then [0, 0], which
            // counts as touching, so such a pair never reports a false separation.
            if (separatedOn(cornersA, cornersB, crossOf(edgesA[i], edgesB[j]))) {
                return false;
            }
        }
    }
    // For convex boxes these axes suffice: if none separates them, they overlap.
    return true;
}

}  // namespace lark
