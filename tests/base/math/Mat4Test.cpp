/*
 * Checks the 4x4 matrix type: its column-major layout, products, vector and point transforms,
 * inverse, camera matrices, and splitting into scale, rotation and translation. Expected values
 * are worked out by hand or by a plain loop, then compared exactly, bit for bit or within a
 * tolerance, depending on how much rounding the operation may add. Many tests start the
 * destination from kGeneral, so that an element left unwritten, or one wrongly written on failure,
 * shows up. Failing operations are expected to leave their target as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "lark/base/math/Mat4.h"
#include "lark/base/math/MathUtil.h"
#include "lark/base/math/Quaternion.h"
#include "tests/support/FloatSpecials.h"

namespace lark {
namespace {

using test::kInf;
using test::kNaN;

Mat4 diagonal(float a, float b, float c, float d) {
    return Mat4(a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d);
}

// Compares bytes, not floats: identical NaNs count as equal and 0 differs from -0. A float compare
// could not show that a matrix holding NaN was left unchanged.
bool sameBits(const Mat4& a, const Mat4& b) {
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

void expectNear(const Mat4& actual, const Mat4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

// A matrix that is neither orthogonal nor affine.
const Mat4 kGeneral(2, 1, 0, 0.5f, -1, 3, 1, 0, 0.25f, 0, 4, 1, 5, -2, 1, 1);

TEST(Mat4Test, ConstructionIsColumnMajor) {
    EXPECT_TRUE(sameBits(Mat4(), Mat4::IDENTITY));
    const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Mat4 m(values);
    EXPECT_EQ(std::memcmp(m.m, values, sizeof(values)), 0);

    Mat4 t;
    Mat4::createTranslation(Vec3(7, 8, 9), &t);
    // The translation fills elements 12 to 14, the top of the fourth column.
    EXPECT_EQ(t.m[12], 7.0f);
    EXPECT_EQ(t.m[13], 8.0f);
    EXPECT_EQ(t.m[14], 9.0f);
    // Starting from zero, not the identity, shows that the call writes the diagonal as well.
    Mat4 t2 = Mat4::ZERO;
    Mat4::createTranslation(7, 8, 9, &t2);
    EXPECT_EQ(t, t2);

    t.setIdentity();
    EXPECT_EQ(t, Mat4::IDENTITY);
    t.set(values);
    EXPECT_EQ(t, m);
}

// Each product term is added with one rounding (fused multiply-add): here
// (-(1 + 2^-11)) * 1 + (1 + 2^-12)^2 is exactly 2^-24, which separate
// rounding of the product would lose.
TEST(Mat4Test, ProductsUseFusedMultiplyAdd) {
    const float a = 1.0f + std::ldexp(1.0f, -12);
    const float negB = -(1.0f + std::ldexp(1.0f, -11));
    const float expected = std::ldexp(1.0f, -24);

    Mat4 m1 = Mat4::IDENTITY;
    m1.m[0] = negB;  // row 0, column 0
    m1.m[4] = a;     // row 0, column 1
    Mat4 m2 = Mat4::IDENTITY;
    m2.m[1] = a;  // row 1, column 0

    // Element 0 sums negB * 1 and a * a. Rounded on its own, a * a becomes 1 + 2^-11 and the sum
    // would be 0, so a nonzero result proves the fused step. The same sum is then put to the
    // operator, the raw-array function and both vector forms.
    Mat4 product;
    Mat4::multiply(m1, m2, &product);
    EXPECT_EQ(product.m[0], expected);
    EXPECT_EQ((m1 * m2).m[0], expected);

    float raw[16];
    MathUtil::multiplyMatrix(m1.m, m2.m, raw);
    EXPECT_EQ(raw[0], expected);

    Vec3 v;
    m1.transformVector(1.0f, a, 0.0f, 0.0f, &v);
    EXPECT_EQ(v.x, expected);
    Vec4 v4(1.0f, a, 0.0f, 0.0f);
    m1.transformVector(&v4);
    EXPECT_EQ(v4.x, expected);
}

TEST(Mat4Test, MultiplyMatchesTheDefinitionAndToleratesAliasing) {
    Mat4 expected = Mat4::ZERO;
    // kGeneral * kGeneral by the textbook sum, accumulated the same way.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // The first term is a plain product and the others are fused in with k rising from 1
            // to 3. This order matters because the results below are compared bit for bit.
            float acc = kGeneral.m[r] * kGeneral.m[4 * c];
            for (int k = 1; k < 4; ++k) acc = std::fma(kGeneral.m[4 * k + r], kGeneral.m[4 * c + k], acc);
            expected.m[4 * c + r] = acc;
        }
    }

    // Here both operands and the destination are one object. Storing an element before the
    // remaining ones are computed would corrupt the inputs still to be read.
    Mat4 inPlace = kGeneral;
    inPlace.multiply(inPlace);
    EXPECT_TRUE(sameBits(inPlace, expected));

    Mat4 aliasFirst = kGeneral;
    Mat4::multiply(aliasFirst, kGeneral, &aliasFirst);
    EXPECT_TRUE(sameBits(aliasFirst, expected));

    // The left and right operands are read in different patterns, so sharing the destination with
    // each is tested separately.
    Mat4 aliasSecond = kGeneral;
    Mat4::multiply(kGeneral, aliasSecond, &aliasSecond);
    EXPECT_TRUE(sameBits(aliasSecond, expected));

    Mat4 scaled = kGeneral;
    scaled.multiply(2.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(scaled.m[i], kGeneral.m[i] * 2.0f);
}

TEST(Mat4Test, TransformVectorForms) {
    Mat4 t;
    Mat4::createTranslation(10, 20, 30, &t);

    // A three-component vector is taken as a direction with w = 0, so the translation does not
    // move it.
    Vec3 direction(1, 0, 0);
    t.transformVector(&direction);
    EXPECT_EQ(direction, Vec3(1, 0, 0));

    Vec3 dst;
    t.transformVector(Vec3(0, 1, 0), &dst);
    EXPECT_EQ(dst, Vec3(0, 1, 0));

    t.transformVector(1, 2, 3, 1, &dst);
    EXPECT_EQ(dst, Vec3(11, 22, 33));

    Vec3 point(1, 2, 3);
    t.transformPoint(&point);
    EXPECT_EQ(point, Vec3(11, 22, 33));
    t.transformPoint(Vec3(0, 0, 0), &dst);
    EXPECT_EQ(dst, Vec3(10, 20, 30));

    // The point transform is the w = 1 vector transform, bit for bit.
    const Vec3 samples[] = {{0.1f, -7.3f, 1e3f}, {1e-8f, 3.5f, -0.25f}, {123.456f, 0.0f, 9.75f}};
    for (const Vec3& s : samples) {
        Vec3 viaVector;
        kGeneral.transformVector(s.x, s.y, s.z, 1.0f, &viaVector);
        Vec3 viaPoint;
        kGeneral.transformPoint(s, &viaPoint);
        EXPECT_EQ(std::memcmp(&viaPoint, &viaVector, sizeof(Vec3)), 0);
        Vec3 inPlace = s;
        kGeneral.transformPoint(&inPlace);
        EXPECT_EQ(std::memcmp(&inPlace, &viaVector, sizeof(Vec3)), 0);
    }

    // With w = 2 the translation counts twice: 1 + 20, 2 + 40 and 3 + 60, while w itself stays 2.
    Vec4 v4(1, 2, 3, 2);
    t.transformVector(&v4);
    EXPECT_EQ(v4, Vec4(21, 42, 63, 2));
    Vec4 out;
    kGeneral.transformVector(Vec4(1, 2, 3, 4), &out);
    // Column combination: 1*c0 + 2*c1 + 3*c2 + 4*c3.
    EXPECT_FLOAT_EQ(out.x, 2 - 2 + 0.75f + 20);
    EXPECT_FLOAT_EQ(out.y, 1 + 6 + 0 - 8);
    EXPECT_FLOAT_EQ(out.z, 0 + 2 + 12 + 4);
    EXPECT_FLOAT_EQ(out.w, 0.5f + 0 + 3 + 4);
}

TEST(Mat4Test, Transpose) {
    Mat4 m = kGeneral;
    m.transpose();
    for (int r = 0; r < 4; ++r) {
        // Element (r, c) lives at index 4 * c + r, so swapping row and column turns it into 4 * r
        // + c.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[4 * c + r], kGeneral.m[4 * r + c]);
    }
    float raw[16];
    MathUtil::transposeMatrix(kGeneral.m, raw);
    EXPECT_EQ(std::memcmp(raw, m.m, sizeof(raw)), 0);
}

TEST(Mat4Test, DeterminantAndInverse) {
    EXPECT_EQ(diagonal(2, 3, 4, 1).determinant(), 24.0f);
    EXPECT_EQ(Mat4::IDENTITY.determinant(), 1.0f);

    // Powers of two have exact reciprocals, which allows an exact compare here.
    Mat4 d = diagonal(2, 4, 8, 1);
    ASSERT_TRUE(d.inverse());
    EXPECT_EQ(d, diagonal(0.5f, 0.25f, 0.125f, 1));

    // The inverse of a general matrix carries rounding errors, so it is tested from both sides
    // within 1e-5.
    Mat4 inv = kGeneral.getInversed();
    expectNear(kGeneral * inv, Mat4::IDENTITY, 1e-5f);
    expectNear(inv * kGeneral, Mat4::IDENTITY, 1e-5f);

    Mat4 t;
    Mat4::createTranslation(1, -2, 3, &t);
    Mat4 tInv = t.getInversed();
    Mat4 expected;
    Mat4::createTranslation(-1, 2, -3, &expected);
    EXPECT_EQ(tInv, expected);
}

TEST(Mat4Test, InverseRefusesSingularAndNonFiniteMatrices) {
    struct Case {
        const char* name;
        Mat4 m;
        bool invertible;
    };
    Mat4 nanElement = kGeneral;
    nanElement.m[5] = kNaN;
    Mat4 infElement = kGeneral;
    infElement.m[10] = kInf;
    // The threshold applies to the determinant, not to single elements: four entries of 1e-9
    // multiply to 1e-36 and pass, while four of 1e-10 give 1e-40 and are refused.
    const Case cases[] = {
        {"zero", Mat4::ZERO, false},
        {"rank 3", diagonal(1, 1, 1, 0), false},
        {"determinant 1e-40", diagonal(1e-10f, 1e-10f, 1e-10f, 1e-10f), false},
        {"determinant 2e-37", diagonal(2e-37f, 1, 1, 1), false},  // at the tolerance: refused
        {"determinant 1e-36", diagonal(1e-9f, 1e-9f, 1e-9f, 1e-9f), true},
        {"NaN element", nanElement, false},
        {"infinite element", infElement, false},
        {"general", kGeneral, true},
    };
    for (const Case& c : cases) {
        Mat4 m = c.m;
        EXPECT_EQ(m.inverse(), c.invertible) << c.name;
        if (!c.invertible) {
            EXPECT_TRUE(sameBits(m, c.m)) << c.name << ": changed on failure";
            // getInversed has no way to report failure, so a caller gets the original matrix back
            // and must use inverse() to tell the cases apart.
            EXPECT_TRUE(sameBits(c.m.getInversed(), c.m)) << c.name;
        }
    }
}

TEST(Mat4Test, PerspectiveLeavesDestinationAloneWithoutTangent) {
    const float untouchedAngles[] = {0.0f, 180.0f, 360.0f, -180.0f, kNaN, kInf, -kInf};
    for (float fov : untouchedAngles) {
        Mat4 dst = kGeneral;
        Mat4::createPerspective(fov, 1.5f, 1.0f, 100.0f, &dst);
        EXPECT_TRUE(sameBits(dst, kGeneral)) << fov;
    }

    Mat4 p = kGeneral;
    Mat4::createPerspective(90.0f, 2.0f, 1.0f, 3.0f, &p);
    // Computed in float instead of written as 1, because the compare below is exact and the
    // tangent may be off by a rounding step. With near 1 and far 3 the depth terms are -(3 + 1) /
    // (3 - 1) = -2 and -2 * 3 * 1 / (3 - 1) = -3.
    const float f = 1.0f / std::tan(90.0f * 0.0174532924f * 0.5f);
    const Mat4 expected(0.5f * f, 0, 0, 0, 0, f, 0, 0, 0, 0, -2.0f, -1.0f, 0, 0, -3.0f, 0);
    EXPECT_EQ(p, expected);
}

TEST(Mat4Test, OrthographicOffCenter) {
    Mat4 o = kGeneral;
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &o);
    // The centre of the screen must land on 0: x = 480 gives 480 * 2 / 960 - 1 = 0. The depth
    // range is symmetric, so its offset is 0.
    const Mat4 expected(2.0f / 960, 0, 0, 0, 0, 2.0f / 640, 0, 0, 0, 0, 2.0f / -2048, 0, -1, -1, 0, 1);
    EXPECT_EQ(o, expected);
}

TEST(Mat4Test, LookAt) {
    Mat4 v = kGeneral;
    // The up vector has length 2, yet the result is a pure shift by -5, so its length must not
    // leak into the axes.
    Mat4::createLookAt(Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 2, 0), &v);
    Mat4 expected;
    Mat4::createTranslation(0, 0, -5, &expected);
    EXPECT_EQ(v, expected);

    // Looking down -x from (10, 0, 0): the target lands on the -z axis.
    Mat4 w;
    Mat4::createLookAt(10, 0, 0, 0, 0, 0, 0, 1, 0, &w);
    Vec3 p;
    w.transformPoint(Vec3(0, 0, 0), &p);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p.z, -10.0f, 1e-6f);

    // Eye on the target: the axes stay zero instead of turning into NaN.
    Mat4 degenerate;
    Mat4::createLookAt(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(0, 1, 0), &degenerate);
    for (float e : degenerate.m) EXPECT_FALSE(std::isnan(e));
}

TEST(Mat4Test, RotationRoundTrip) {
    const Quaternion q(Vec3(0, 0, 1), 1.57079637f);
    Mat4 r;
    Mat4::createRotation(q, &r);
    // A quarter turn about z sends the x axis to y, so the first column is (0, 1, 0) and the
    // second (-1, 0, 0).
    EXPECT_NEAR(r.m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(r.m[1], 1.0f, 1e-6f);
    EXPECT_NEAR(r.m[4], -1.0f, 1e-6f);
    EXPECT_NEAR(r.m[5], 0.0f, 1e-6f);
    EXPECT_EQ(r.m[10], 1.0f);
    EXPECT_EQ(r.m[15], 1.0f);

    Quaternion back;
    ASSERT_TRUE(r.getRotation(&back));
    // q and -q describe the same rotation, so comparing components also fixes which sign is
    // returned.
    EXPECT_NEAR(back.x, q.x, 1e-6f);
    EXPECT_NEAR(back.y, q.y, 1e-6f);
    EXPECT_NEAR(back.z, q.z, 1e-6f);
    EXPECT_NEAR(back.w, q.w, 1e-6f);
}

TEST(Mat4Test, Decompose) {
    // translate * rotate(z, 90 degrees) * scale(2, 3, 4)
    const Quaternion q(Vec3(0, 0, 1), 1.57079637f);
    Mat4 rotation;
    Mat4::createRotation(q, &rotation);
    Mat4 m;
    Mat4::createTranslation(5, 6, 7, &m);
    // Each multiply puts its argument on the right, so a vector meets the scale first, then the
    // rotation, then the translation. Decomposing relies on this order.
    m.multiply(rotation);
    m.multiply(diagonal(2, 3, 4, 1));

    Vec3 scale;
    Quaternion rot;
    Vec3 translation;
    ASSERT_TRUE(m.decompose(&scale, &rot, &translation));
    // Rotation and scale leave the fourth column alone, so the translation comes back exactly,
    // while the scales may carry rounding.
    EXPECT_EQ(translation, Vec3(5, 6, 7));
    EXPECT_NEAR(scale.x, 2.0f, 1e-6f);
    EXPECT_NEAR(scale.y, 3.0f, 1e-6f);
    EXPECT_NEAR(scale.z, 4.0f, 1e-6f);
    EXPECT_NEAR(rot.z, q.z, 1e-6f);
    EXPECT_NEAR(rot.w, q.w, 1e-6f);

    // Nothing asked for.
    EXPECT_TRUE(m.decompose(nullptr, nullptr, nullptr));
}

TEST(Mat4Test, DecomposeMirroredMatrixGivesNegativeThirdScale) {
    const Mat4 mirrors[] = {diagonal(1, 1, -1, 1), diagonal(-2, 3, 4, 1), diagonal(2, -3, 4, 1)};
    for (const Mat4& m : mirrors) {
        Vec3 scale;
        Quaternion rot;
        ASSERT_TRUE(m.decompose(&scale, &rot, nullptr));
        // A mirror cannot be part of a rotation, so one scale must carry the sign, and it is z
        // whichever axis was flipped. For example, (-2, 3, 4) splits into scales (2, 3, -4) and a
        // half turn about y.
        EXPECT_LT(scale.z, 0.0f);
        EXPECT_GT(scale.x, 0.0f);
        EXPECT_GT(scale.y, 0.0f);
    }
}

TEST(Mat4Test, DecomposeWithoutRotation) {
    struct Case {
        const char* name;
        Mat4 m;
    };
    // Each matrix spoils a different column: zero in the second, NaN in the first and infinity in
    // the third. None of these can be scaled to a unit axis.
    Mat4 zeroColumn = diagonal(2, 3, 4, 1);
    zeroColumn.m[4] = zeroColumn.m[5] = zeroColumn.m[6] = 0.0f;
    Mat4 nanColumn = diagonal(2, 3, 4, 1);
    nanColumn.m[0] = kNaN;
    Mat4 infColumn = diagonal(2, 3, 4, 1);
    infColumn.m[9] = kInf;
    const Case cases[] = {
        {"zero column", zeroColumn}, {"NaN column", nanColumn}, {"infinite column", infColumn}};
    for (const Case& c : cases) {
        // Recognisable values, so that any write to the output before the failure would show.
        Quaternion rot(0.1f, 0.2f, 0.3f, 0.4f);
        EXPECT_FALSE(c.m.decompose(nullptr, &rot, nullptr)) << c.name;
        EXPECT_EQ(rot, Quaternion(0.1f, 0.2f, 0.3f, 0.4f)) << c.name;
        EXPECT_FALSE(c.m.getRotation(&rot)) << c.name;

        Vec3 scale;
        Vec3 translation;
        // The same matrices succeed when no rotation is requested, so the failure above depends on
        // asking for one, not on the matrix alone.
        EXPECT_TRUE(c.m.decompose(&scale, nullptr, &translation)) << c.name;
    }
}

}  // namespace
}  // namespace lark
