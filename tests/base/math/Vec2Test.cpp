/*
 * Pins down Vec2's comparison, arithmetic, normalisation, rotation and line intersection,
 * including their answers for NaN, infinite, tiny and huge input. Tables of cases drive the tests
 * where edge input matters, and failure messages carry the case's coordinates or name. Where a
 * vector must come back untouched, its bits are compared instead of its values, since NaN never
 * equals itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "lark/base/math/Vec2.h"
#include "tests/support/FloatSpecials.h"

namespace lark {
namespace {

using test::kInf;
using test::kNaN;

// Compares representation, so a NaN matches a NaN with the same bits, while 0.0f and -0.0f differ.
bool sameVec2Bits(const Vec2& a, const Vec2& b) {
    return std::memcmp(&a, &b, sizeof(Vec2)) == 0;
}

TEST(Vec2Test, EqualsUsesStrictFloatEpsilon) {
    struct Case {
        Vec2 a;
        Vec2 b;
        bool equal;
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, {1e-7f, 0.0f}, true},    {{0.0f, 0.0f}, {1.2e-7f, 0.0f}, false},
        {{5.0f, 0.0f}, {5.0f, 1.2e-7f}, false}, {{-3.0f, 2.0f}, {-3.0f, 2.0f}, true},
        {{kNaN, 0.0f}, {kNaN, 0.0f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }
}

TEST(Vec2Test, ComponentWiseArithmetic) {
    const Vec2 a(1.0f, 2.0f);
    const Vec2 b(3.0f, -4.0f);
    EXPECT_EQ(a + b, Vec2(4.0f, -2.0f));
    EXPECT_EQ(a - b, Vec2(-2.0f, 6.0f));
    EXPECT_EQ(a * 2.0f, Vec2(2.0f, 4.0f));
    EXPECT_EQ(2.0f * a, Vec2(2.0f, 4.0f));
    EXPECT_EQ(b / 2.0f, Vec2(1.5f, -2.0f));
    EXPECT_EQ(-a, Vec2(-1.0f, -2.0f));
    EXPECT_FLOAT_EQ(Vec2(3.0f, 4.0f).length(), 5.0f);
}

TEST(Vec2Test, Normalize) {
    struct Case {
        Vec2 in;
        Vec2 out;
    };
    // The squared length sets the hard cases apart: 1e-19 squared is 1e-38, subnormal but not
    // zero; 1e-30 squared is 1e-60, which float rounds to zero; 3e20 squared is 9e40, above the
    // float maximum of about 3.4e38, yet the answer is still 3/5 and 4/5.
    const Case cases[] = {
        {{0.0f, 0.0f}, {0.0f, 0.0f}},  // zero stays zero
        {{3.0f, 4.0f}, {0.6f, 0.8f}},
        {{-2.0f, 0.0f}, {-1.0f, 0.0f}},
        {{1e-19f, 0.0f}, {1.0f, 0.0f}},    // tiny but its square still counts
        {{1e-30f, 0.0f}, {1e-30f, 0.0f}},  // squared length underflows to zero
        {{3e20f, 4e20f}, {0.6f, 0.8f}},    // squared length overflows
        {{-3e38f, 3e38f}, {-0.70710677f, 0.70710677f}},
    };
    for (const Case& c : cases) {
        Vec2 v = c.in;
        v.normalize();
        EXPECT_FLOAT_EQ(v.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_FLOAT_EQ(v.y, c.out.y) << c.in.x << "," << c.in.y;
        const Vec2 copy = c.in.getNormalized();
        EXPECT_TRUE(sameVec2Bits(copy, v));
    }
}

TEST(Vec2Test, NormalizeKeepsUnitVectorBits) {
    const Vec2 unit(0.6f, 0.8f);
    // The test means something only if the squared length is exactly 1 in float, so it stops here
    // otherwise.
    ASSERT_EQ(unit.x * unit.x + unit.y * unit.y, 1.0f);
    Vec2 v = unit;
    v.normalize();
    EXPECT_TRUE(sameVec2Bits(v, unit));
}

TEST(Vec2Test, NormalizeLeavesNonFiniteVectorsAlone) {
    const Vec2 cases[] = {{kInf, 0.0f}, {1.0f, -kInf}, {kNaN, 1.0f}, {kInf, kNaN}};
    for (const Vec2& c : cases) {
        Vec2 v = c;
        v.normalize();
        EXPECT_TRUE(sameVec2Bits(v, c)) << c.x << "," << c.y;
    }
}

TEST(Vec2Test, RotateByAngleIsCounterClockwiseAboutPivot) {
    const float halfPi = 1.57079637f;
    const Vec2 r1 = Vec2(1.0f, 0.0f).rotateByAngle(Vec2::ZERO, halfPi);
    EXPECT_NEAR(r1.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r1.y, 1.0f, 1e-6f);

    // The offset from the pivot is (1, 0); half a turn makes it (-1, 0), and adding the pivot back
    // gives (0, 1).
    const Vec2 r2 = Vec2(2.0f, 1.0f).rotateByAngle(Vec2(1.0f, 1.0f), 2.0f * halfPi);
    EXPECT_NEAR(r2.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r2.y, 1.0f, 1e-6f);
}

TEST(Vec2Test, IsLineIntersect) {
    struct Case {
        const char* name;
        Vec2 a, b, c, d;
        bool hit;
        float s, t;
    };
    // s and t are fractions along a-b and c-d and may leave 0..1: in the second case s = 3 leads
    // to the point (3, 0), past the end of a-b. In the last case b - a is 6e38, infinite in float,
    // and that counts as no hit.
    const Case cases[] = {
        {"crossing", {0, 0}, {2, 0}, {1, -1}, {1, 1}, true, 0.5f, 0.5f},
        {"beyond the segments", {0, 0}, {1, 0}, {3, -1}, {3, 1}, true, 3.0f, 0.5f},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, 0, 0},
        {"collinear", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false, 0, 0},
        {"first degenerate", {1, 1}, {1, 1}, {0, 0}, {0, 2}, false, 0, 0},
        {"second degenerate", {0, 0}, {2, 0}, {1, 1}, {1, 1}, false, 0, 0},
        {"NaN coordinate", {kNaN, 0}, {2, 0}, {1, -1}, {1, 1}, false, 0, 0},
        {"infinite coordinate", {-kInf, 0}, {2, 0}, {1, -1}, {1, 1}, false, 0, 0},
        {"determinant overflows", {-3e38f, 0}, {3e38f, 0}, {0, -3e38f}, {0, 3e38f}, false, 0, 0},
    };
    for (const Case& c : cases) {
        // No case expects -7, so a write on failure shows.
        float s = -7.0f;
        float t = -7.0f;
        EXPECT_EQ(Vec2::isLineIntersect(c.a, c.b, c.c, c.d, &s, &t), c.hit) << c.name;
        if (c.hit) {
            EXPECT_FLOAT_EQ(s, c.s) << c.name;
            EXPECT_FLOAT_EQ(t, c.t) << c.name;
        } else {
            EXPECT_EQ(s, -7.0f) << c.name << ": S written on failure";
            EXPECT_EQ(t, -7.0f) << c.name << ": T written on failure";
        }
        // The out parameters are optional.
        EXPECT_EQ(Vec2::isLineIntersect(c.a, c.b, c.c, c.d), c.hit) << c.name;
    }
}

}  // namespace
}  // namespace lark
