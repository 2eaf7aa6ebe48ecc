/*
 * Checks Vec3's colour unpacking, products, subtraction and normalisation. The normalisation cases
 * cover a squared length that vanishes or overflows, and vectors that must come back bit for bit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "lark/base/math/Vec3.h"
#include "tests/support/FloatSpecials.h"

namespace lark {
namespace {

using test::kInf;
using test::kNaN;

TEST(Vec3Test, FromColorReadsTheLowThreeBytes) {
    EXPECT_EQ(Vec3::fromColor(0x00FF00u), Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(Vec3::fromColor(0xAB00FF00u), Vec3(0.0f, 1.0f, 0.0f));
    // The bytes are red, green, blue from the top: 0x80 = 128, 0x40 = 64, 0x20 = 32.
    EXPECT_EQ(Vec3::fromColor(0x804020u), Vec3(128 / 255.0f, 64 / 255.0f, 32 / 255.0f));
}

TEST(Vec3Test, DotCrossSubtract) {
    const Vec3 a(1.0f, 2.0f, 3.0f);
    const Vec3 b(4.0f, -5.0f, 6.0f);
    EXPECT_EQ(a.dot(b), 12.0f);
    EXPECT_EQ(Vec3::dot(a, b), 12.0f);

    Vec3 c;
    Vec3::cross(a, b, &c);
    EXPECT_EQ(c, Vec3(27.0f, 6.0f, -13.0f));
    Vec3 aliased = a;
    // The destination may be an input. Storing x = 27 before y and z are computed would spoil
    // both.
    Vec3::cross(aliased, b, &aliased);
    EXPECT_EQ(aliased, c);
    Vec3::cross(Vec3(1, 0, 0), Vec3(0, 1, 0), &c);
    EXPECT_EQ(c, Vec3(0, 0, 1));

    Vec3 d;
    Vec3::subtract(a, b, &d);
    EXPECT_EQ(d, Vec3(-3.0f, 7.0f, -3.0f));
}

TEST(Vec3Test, Normalize) {
    struct Case {
        Vec3 in;
        Vec3 out;
    };
    // (2, 3, 6) has length 4 + 9 + 36 = 49, rooted to 7. Scaled by 1e20 the squares overflow
    // float, but the direction must survive.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{2, 3, 6}, {2 / 7.0f, 3 / 7.0f, 6 / 7.0f}},
        {{0, 0, -4}, {0, 0, -1}},
        {{1e-30f, 0, 0}, {1e-30f, 0, 0}},
        {{2e20f, 3e20f, 6e20f}, {2 / 7.0f, 3 / 7.0f, 6 / 7.0f}},
    };
    for (const Case& c : cases) {
        Vec3 v = c.in;
        v.normalize();
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
        EXPECT_FLOAT_EQ(v.z, c.out.z);
        EXPECT_EQ(c.in.getNormalized(), v);
    }
}

TEST(Vec3Test, NormalizeKeepsUnitAndNonFiniteVectorsBitForBit) {
    const Vec3 cases[] = {{0.6f, 0.8f, 0.0f}, {0, 1, 0}, {kInf, 0, 0}, {kNaN, 1, 2}, {1, -kInf, kNaN}};
    for (const Vec3& c : cases) {
        Vec3 v = c;
        v.normalize();
        // Bytes are compared because a NaN component would fail an equality check even when
        // unchanged.
        EXPECT_EQ(std::memcmp(&v, &c, sizeof(Vec3)), 0) << c.x << "," << c.y << "," << c.z;
    }
}

}  // namespace
}  // namespace lark
