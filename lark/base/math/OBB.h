// Oriented bounding box: a centre, three unit axes and the half-lengths.
//
// The derived extent vectors (each axis times its half-length) are what
// place the corners; whoever fills the box keeps them consistent with the
// axes and extents. Boxes are tested against each other with the
// separating-axis test over 15 candidate axes.
#pragma once

#include "lark/base/math/Vec3.h"

namespace lark {

class OBB {
public:
    // Every field zero.
    OBB();

    // Writes the eight corners into corners[0..7]; with c the centre and
    // X, Y, Z the extent vectors:
    //   0: c-X+Y+Z  1: c-X-Y+Z  2: c+X-Y+Z  3: c+X+Y+Z
    //   4: c+X+Y-Z  5: c+X-Y-Z  6: c-X-Y-Z  7: c-X+Y-Z
    void getCorners(Vec3* corners) const;

    // Smallest and largest of (corner . axis) * |axis| over the box's
    // corners. A zero axis gives the interval [0, 0].
    static void getInterval(const OBB& box, const Vec3& axis, float& min, float& max);

    // Unit edge directions 0, 1, 2 (from corner 6 towards corners 5, 7, 1);
    // the zero vector for any other index.
    Vec3 getEdgeDirection(int index) const;

    // Unit face normals 0, 1, 2 built from the corners; the zero vector
    // for any other index.
    Vec3 getFaceDirection(int index) const;

    // True unless one of the 15 candidate axes (three face directions of
    // each box, nine cross products of their edge directions) separates
    // them. Touching intervals count as overlapping.
    bool intersects(const OBB& other) const;

    Vec3 center;
    Vec3 xAxis;
    Vec3 yAxis;
    Vec3 zAxis;
    Vec3 extentX;
    Vec3 extentY;
    Vec3 extentZ;
    Vec3 extents;
};

}  // namespace lark
