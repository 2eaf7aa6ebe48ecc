/*
 * Checks how a plane is built from an unnormalised normal and distance, and on which side of it
 * points fall. Normal and distance are divided by the same length, and a normal with no usable
 * direction collapses to an all-zero plane.
 */
#include <gtest/gtest.h>

#include <limits>

#include "lark/base/math/Plane.h"
#include "tests/support/FloatSpecials.h"

namespace lark {
namespace {

using test::kInf;
using test::kNaN;

TEST(PlaneTest, DefaultIsTheZEqualsZeroPlane) {
    const Plane plane;
    EXPECT_EQ(plane.normal, Vec3(0, 0, 1));
    EXPECT_EQ(plane.dist, 0.0f);
}

TEST(PlaneTest, InitPlaneScalesNormalAndDistTogether) {
    Plane plane;
    plane.initPlane(Vec3(0, 3, 4), 10);
    // The length of (0, 3, 4) is 5, so the normal becomes (0, 0.6, 0.8) and the distance 10 / 5 =
    // 2.
    EXPECT_FLOAT_EQ(plane.normal.x, 0.0f);
    EXPECT_FLOAT_EQ(plane.normal.y, 0.6f);
    EXPECT_FLOAT_EQ(plane.normal.z, 0.8f);
    EXPECT_FLOAT_EQ(plane.dist, 2.0f);
}

TEST(PlaneTest, GetSide) {
    Plane plane;
    plane.initPlane(Vec3(0, 2, 0), 2);  // y = 1
    struct Case {
        Vec3 point;
        PointSide side;
    };
    // A NaN coordinate is neither in front nor behind, which leaves IN_PLANE.
    const Case cases[] = {
        {{5, 1, -7}, PointSide::IN_PLANE},        {{0, 1.5f, 0}, PointSide::FRONT_PLANE},
        {{0, 0.5f, 0}, PointSide::BEHIND_PLANE},  {{0, kInf, 0}, PointSide::FRONT_PLANE},
        {{0, -kInf, 0}, PointSide::BEHIND_PLANE}, {{0, kNaN, 0}, PointSide::IN_PLANE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plane.getSide(c.point), c.side) << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }
}

TEST(PlaneTest, NormalWithoutDirectionGivesTheDegeneratePlane) {
    const Vec3 normals[] = {{0, 0, 0}, {1e-38f, 0, 0}, {kNaN, 0, 0}, {kInf, 0, 0}, {0, -kInf, kNaN}};
    for (const Vec3& n : normals) {
        Plane plane;
        plane.initPlane(n, 3);
        EXPECT_EQ(plane.normal, Vec3(0, 0, 0)) << n.x << ", " << n.y << ", " << n.z;
        EXPECT_EQ(plane.dist, 0.0f);
        EXPECT_EQ(plane.getSide(Vec3(1, 2, 3)), PointSide::IN_PLANE);
        // 0 * -infinity is NaN, so this point must also end up in the plane.
        EXPECT_EQ(plane.getSide(Vec3(-kInf, 0, 0)), PointSide::IN_PLANE);
    }
}

}  // namespace
}  // namespace lark
