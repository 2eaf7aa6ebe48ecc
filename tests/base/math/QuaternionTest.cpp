/*
 * Checks quaternion construction, products, normalisation and the round trip through a rotation
 * matrix. Components are ordered x, y, z, w, with w the real part. Expected values are compared
 * with a tolerance where rounding enters, and byte for byte where two ways of building must agree
 * or a value must stay as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "lark/base/math/Mat4.h"
#include "lark/base/math/Quaternion.h"
#include "tests/support/FloatSpecials.h"

namespace lark {
namespace {

constexpr float kPi = 3.14159265f;
using test::kInf;
using test::kNaN;

// Compares bytes because a NaN is unequal to itself under ==, so an untouched NaN quaternion would
// look changed. It also tells 0 from -0.
bool sameQuaternionBits(const Quaternion& a, const Quaternion& b) {
    return std::memcmp(&a, &b, sizeof(Quaternion)) == 0;
}

TEST(QuaternionTest, DefaultIsIdentity) {
    EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(Quaternion::IDENTITY, Quaternion(0, 0, 0, 1));
}

TEST(QuaternionTest, FromAxisAngle) {
    struct Case {
        Vec3 axis;
        float angle;
        Quaternion expected;
    };
    // Half of the angle kPi, since a rotation by an angle stores the sine and cosine of half of
    // it. For the axis (3, 0, 4), of length 5, the vector part is (0.6, 0, 0.8) * sin(h).
    const float h = kPi * 0.5f;
    const Case cases[] = {
        // The axis is normalised first.
        {{0, 0, 2}, kPi, {0, 0, std::sin(h), std::cos(h)}},
        {{3, 0, 4}, kPi, {0.6f * std::sin(h), 0, 0.8f * std::sin(h), std::cos(h)}},
        // A zero axis stays zero.
        {{0, 0, 0}, 1.0f, {0, 0, 0, std::cos(0.5f)}},
        {{1, 0, 0}, 0.0f, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const Vec3 axis = c.axis;
        Quaternion q;
        Quaternion::createFromAxisAngle(axis, c.angle, &q);
        EXPECT_FLOAT_EQ(q.x, c.expected.x);
        EXPECT_FLOAT_EQ(q.y, c.expected.y);
        EXPECT_FLOAT_EQ(q.z, c.expected.z);
        EXPECT_FLOAT_EQ(q.w, c.expected.w);
        EXPECT_EQ(axis, c.axis);  // not changed

        EXPECT_TRUE(sameQuaternionBits(Quaternion(c.axis, c.angle), q));
        // Starts from 9s so that a component set() failed to write would show up.
        Quaternion s(9, 9, 9, 9);
        s.set(c.axis, c.angle);
        EXPECT_TRUE(sameQuaternionBits(s, q));
    }
}

TEST(QuaternionTest, Multiply) {
    // The squares sum to 0.95, so the exact matches below also show that a product is not
    // normalised.
    const Quaternion q(0.1f, -0.2f, 0.3f, 0.9f);
    EXPECT_EQ(Quaternion::IDENTITY * q, q);
    EXPECT_EQ(q * Quaternion::IDENTITY, q);

    Quaternion k(0, 0, 1, 0);
    EXPECT_EQ(k * k, Quaternion(0, 0, 0, -1));
    k.multiply(k);  // destination aliasing both inputs
    EXPECT_EQ(k, Quaternion(0, 0, 0, -1));

    // i * j = k, j * i = -k.
    const Quaternion i(1, 0, 0, 0);
    const Quaternion j(0, 1, 0, 0);
    Quaternion r;
    Quaternion::multiply(i, j, &r);
    EXPECT_EQ(r, Quaternion(0, 0, 1, 0));
    Quaternion::multiply(j, i, &r);
    EXPECT_EQ(r, Quaternion(0, 0, -1, 0));

    // The destination is the left factor here and the right one below. The result's z needs the
    // old x of i, so writing components too early would lose the 1.
    Quaternion a = i;
    Quaternion::multiply(a, j, &a);
    EXPECT_EQ(a, Quaternion(0, 0, 1, 0));
    Quaternion b = j;
    Quaternion::multiply(i, b, &b);
    EXPECT_EQ(b, Quaternion(0, 0, 1, 0));
}

TEST(QuaternionTest, Normalize) {
    struct Case {
        const char* name;
        Quaternion in;
        Quaternion out;
    };
    // (1, 2, 2, 4) has length 5. In the last row the squares reach 1e40, beyond the float range of
    // about 3.4e38, yet the result must be the same.
    const Case cases[] = {
        {"scaled", {0, 0, 0, 2}, {0, 0, 0, 1}},
        {"general", {1, 2, 2, 4}, {0.2f, 0.4f, 0.4f, 0.8f}},
        {"squares overflow", {1e20f, 2e20f, 2e20f, 4e20f}, {0.2f, 0.4f, 0.4f, 0.8f}},
    };
    for (const Case& c : cases) {
        Quaternion q = c.in;
        q.normalize();
        EXPECT_FLOAT_EQ(q.x, c.out.x) << c.name;
        EXPECT_FLOAT_EQ(q.y, c.out.y) << c.name;
        EXPECT_FLOAT_EQ(q.z, c.out.z) << c.name;
        EXPECT_FLOAT_EQ(q.w, c.out.w) << c.name;
    }
}

TEST(QuaternionTest, NormalizeLeavesSomeQuaternionsBitForBit) {
    const Quaternion unit(0.6f, 0.0f, 0.0f, 0.8f);
    // The first row stands for a quaternion already of unit length, so its float sum must be
    // exactly 1, not just close.
    ASSERT_EQ(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z + unit.w * unit.w, 1.0f);
    // (5e-7, 5e-7, 0, 0) has length of about 7.1e-7, also under 1e-6. Quaternions that short or
    // not finite have no reliable direction and stay as they are.
    const Quaternion cases[] = {
        unit,
        {1e-7f, 0, 0, 0},  // shorter than 1e-6
        {5e-7f, 5e-7f, 0, 0},
        {0, 0, 0, 0},
        {kNaN, 0, 0, 1},
        {0, kInf, 0, 1},
    };
    for (const Quaternion& c : cases) {
        Quaternion q = c;
        q.normalize();
        EXPECT_TRUE(sameQuaternionBits(q, c)) << c.x << "," << c.y << "," << c.z << "," << c.w;
    }
}

TEST(QuaternionTest, FromMatrix) {
    const Quaternion q(Vec3(1, 0, 0), 0.5f);
    Mat4 m;
    Mat4::createRotation(q, &m);
    // q and -q describe the same rotation, but the checks compare components, so the conversion
    // must return the one with positive w, here cos(0.25).
    const Quaternion back(m);
    EXPECT_NEAR(back.x, q.x, 1e-6f);
    EXPECT_NEAR(back.y, q.y, 1e-6f);
    EXPECT_NEAR(back.z, q.z, 1e-6f);
    EXPECT_NEAR(back.w, q.w, 1e-6f);

    // A matrix without a rotation part gives the identity.
    EXPECT_EQ(Quaternion(Mat4::ZERO), Quaternion::IDENTITY);
}

}  // namespace
}  // namespace lark
