#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "lark/base/math/OBB.h"
#include "tests/base/math/OrientedBoxes.h"
#include "tests/support/FloatSpecials.h"

namespace lark {
namespace {

const float kHalfRoot2 = std::sqrt(0.5f);
const float kRoot2 = std::sqrt(2.0f);
using test::kInf;
using test::kNaN;
using test::makeBox;

void expectVec3(const Vec3& actual, const Vec3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6f) << what;
}

OBB alignedBox(const Vec3& center, const Vec3& extents) {
    return makeBox(center, Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), extents);
}

// Unit half-lengths, turned 45 degrees about z: vertical edges point along
// the diagonals, one of them at x = sqrt(2).
OBB turnedAboutZ(const Vec3& center) {
    return makeBox(center, Vec3(kHalfRoot2, kHalfRoot2, 0), Vec3(-kHalfRoot2, kHalfRoot2, 0), Vec3(0, 0, 1),
                   Vec3(1, 1, 1));
}

// Unit half-lengths, turned 45 degrees about y: edges along y, one of them
// at x = center.x - sqrt(2).
OBB turnedAboutY(const Vec3& center) {
    return makeBox(center, Vec3(kHalfRoot2, 0, -kHalfRoot2), Vec3(0, 1, 0), Vec3(kHalfRoot2, 0, kHalfRoot2),
                   Vec3(1, 1, 1));
}

bool separatedOn(const OBB& a, const OBB& b, const Vec3& axis) {
    float minA, maxA, minB, maxB;
    OBB::getInterval(a, axis, minA, maxA);
    OBB::getInterval(b, axis, minB, maxB);
    return maxA < minB || maxB < minA;
}

// Which family of candidate axes separates the boxes first, found through
// the public helpers, so each table row can show that it exercises the
// family it claims to.
std::string firstSeparatingFamily(const OBB& a, const OBB& b) {
    for (int i = 0; i < 3; ++i) {
        if (separatedOn(a, b, a.getFaceDirection(i))) return "face of A";
    }
    for (int i = 0; i < 3; ++i) {
        if (separatedOn(a, b, b.getFaceDirection(i))) return "face of B";
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Vec3 axis;
            Vec3::cross(a.getEdgeDirection(i), b.getEdgeDirection(j), &axis);
            if (separatedOn(a, b, axis)) return "edge cross";
        }
    }
    return "none";
}

TEST(OBBTest, DefaultIsAllZero) {
    const OBB box;
    for (const Vec3* v : {&box.center, &box.xAxis, &box.yAxis, &box.zAxis, &box.extentX, &box.extentY,
                          &box.extentZ, &box.extents}) {
        EXPECT_EQ(*v, Vec3(0, 0, 0));
    }
}

TEST(OBBTest, CornersFollowTheFixedOrder) {
    const OBB box = alignedBox(Vec3(10, 20, 30), Vec3(1, 2, 3));
    Vec3 corners[8];
    box.getCorners(corners);
    const Vec3 expected[8] = {{9, 22, 33},  {9, 18, 33},  {11, 18, 33}, {11, 22, 33},
                              {11, 22, 27}, {11, 18, 27}, {9, 18, 27},  {9, 22, 27}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i], expected[i]) << "corner " << i;
    }
}

TEST(OBBTest, CornersUseTheExtentVectorsNotTheHalfLengths) {
    OBB box = alignedBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
    box.extents = Vec3(5, 5, 5);  // stale half-lengths are not consulted
    Vec3 corners[8];
    box.getCorners(corners);
    EXPECT_EQ(corners[3], Vec3(1, 1, 1));
}

TEST(OBBTest, EdgeAndFaceDirections) {
    const OBB box = alignedBox(Vec3(4, 5, 6), Vec3(1, 2, 3));
    struct Case {
        int index;
        Vec3 edge;
        Vec3 face;
    };
    const Case cases[] = {
        {0, {1, 0, 0}, {0, 0, 1}}, {1, {0, 1, 0}, {1, 0, 0}},  {2, {0, 0, 1}, {0, -1, 0}},
        {3, {0, 0, 0}, {0, 0, 0}}, {-1, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        expectVec3(box.getEdgeDirection(c.index), c.edge, "edge " + std::to_string(c.index));
        expectVec3(box.getFaceDirection(c.index), c.face, "face " + std::to_string(c.index));
    }

    const OBB turned = turnedAboutZ(Vec3(0, 0, 0));
    expectVec3(turned.getEdgeDirection(0), Vec3(kHalfRoot2, kHalfRoot2, 0), "turned edge 0");
    expectVec3(turned.getFaceDirection(1), Vec3(kHalfRoot2, kHalfRoot2, 0), "turned face 1");
}

TEST(OBBTest, IntervalIsScaledByTheAxisLength) {
    const OBB box = alignedBox(Vec3(1, 0, 0), Vec3(1, 1, 1));
    float min = -1, max = -1;
    // Corners at x = 0 and 2, projected on (2, 0, 0) and scaled by |axis| = 2.
    OBB::getInterval(box, Vec3(2, 0, 0), min, max);
    EXPECT_FLOAT_EQ(min, 0.0f);
    EXPECT_FLOAT_EQ(max, 8.0f);

    OBB::getInterval(box, Vec3(0, 0, 0), min, max);
    EXPECT_EQ(min, 0.0f);
    EXPECT_EQ(max, 0.0f);
}

TEST(OBBTest, SeparatingAxisCases) {
    const float gap = 0.1f;
    const OBB unit = alignedBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
    // Two ridges, one along z (turned about z) and one along y (turned about
    // y), facing each other across x: no face of either box separates them,
    // only the cross product of the two edges.
    const OBB ridgeZ = turnedAboutZ(Vec3(0, 0, 0));
    const OBB ridgeYApart = turnedAboutY(Vec3(2 * kRoot2 + gap, 0, 0));
    const OBB ridgeYCrossing = turnedAboutY(Vec3(2 * kRoot2 - gap, 0, 0));
    const OBB besideTurned = alignedBox(Vec3(2.5f, 0, 0), Vec3(1, 1, 1));

    struct Case {
        const char* name;
        OBB a;
        OBB b;
        bool intersects;
        const char* family;
    };
    const Case cases[] = {
        {"identical", unit, unit, true, "none"},
        {"nested", unit, alignedBox(Vec3(0.2f, 0, 0), Vec3(0.5f, 0.5f, 0.5f)), true, "none"},
        {"overlapping turned", unit, turnedAboutZ(Vec3(1.5f, 1.5f, 0)), true, "none"},
        {"faces touch", unit, alignedBox(Vec3(2, 0, 0), Vec3(1, 1, 1)), true, "none"},
        {"apart along x", unit, alignedBox(Vec3(3, 0, 0), Vec3(1, 1, 1)), false, "face of A"},
        {"apart along z", unit, alignedBox(Vec3(0, 0, -2.5f), Vec3(1, 1, 1)), false, "face of A"},
        {"turned A, apart on B's face", ridgeZ, besideTurned, false, "face of B"},
        {"apart on A's face, turned B", besideTurned, ridgeZ, false, "face of A"},
        {"ridges apart", ridgeZ, ridgeYApart, false, "edge cross"},
        {"ridges apart, swapped", ridgeYApart, ridgeZ, false, "edge cross"},
        {"ridges crossing", ridgeZ, ridgeYCrossing, true, "none"},
        {"point inside", unit, alignedBox(Vec3(0.5f, 0, 0), Vec3(0, 0, 0)), true, "none"},
        {"point outside", unit, alignedBox(Vec3(1.5f, 0, 0), Vec3(0, 0, 0)), false, "face of A"},
        {"two zero boxes", OBB(), OBB(), true, "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.intersects(c.b), c.intersects) << c.name;
        EXPECT_EQ(firstSeparatingFamily(c.a, c.b), c.family) << c.name;
    }
}

TEST(OBBTest, NonFiniteBoxesDoNotCrash) {
    const OBB unit = alignedBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
    // NaN compares false everywhere, so no axis can separate: the test
    // reports an intersection rather than inventing a separation.
    EXPECT_TRUE(unit.intersects(alignedBox(Vec3(kNaN, 0, 0), Vec3(1, 1, 1))));
    EXPECT_TRUE(alignedBox(Vec3(0, 0, 0), Vec3(kNaN, 1, 1)).intersects(unit));
    // A box pushed to infinity is separated on the x face.
    EXPECT_FALSE(unit.intersects(alignedBox(Vec3(kInf, 0, 0), Vec3(1, 1, 1))));
}

}  // namespace
}  // namespace lark
