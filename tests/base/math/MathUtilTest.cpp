/*
 * Checks matrix and vector helpers that work on plain float arrays, and holds the planar shortcut
 * multiplyAffine2D to the full product. isAffine2D tells which matrices qualify, randomAffine
 * builds such matrices, and both products of a pair must then agree element by element. Some calls
 * pass an input as the destination, so the helpers must read what they need before overwriting it.
 */
#include <gtest/gtest.h>

#include <random>

#include "lark/base/math/Mat4.h"
#include "lark/base/math/MathUtil.h"

namespace lark {
namespace {

// A matrix that is neither orthogonal nor affine.
const Mat4 kGeneralMatrix(2, 1, 0, 0.5f, -1, 3, 1, 0, 0.25f, 0, 4, 1, 5, -2, 1, 1);

TEST(MathUtilTest, ScalarAndCross) {
    float raw[16];
    MathUtil::multiplyMatrix(kGeneralMatrix.m, -1.0f, raw);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(raw[i], -kGeneralMatrix.m[i]);

    float v[3] = {1, 0, 0};
    const float w[3] = {0, 1, 0};
    // v is both a factor and the destination. The new z is 1*1 - 0*0 = 1 and needs the old v[0];
    // storing the new x, 0, too early would turn z into 0.
    MathUtil::crossVec3(v, w, v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 1.0f);

    float four[4] = {1, 2, 3, 1};
    Mat4 t;
    Mat4::createTranslation(1, 1, 1, &t);
    MathUtil::transformVec4(t.m, four, four);
    EXPECT_EQ(four[0], 2.0f);
    EXPECT_EQ(four[1], 3.0f);
    EXPECT_EQ(four[2], 4.0f);
    EXPECT_EQ(four[3], 1.0f);
}

// A turn, scale, shear and move in the plane, and a move along z.
Mat4 randomAffine(std::mt19937* rng) {
    std::uniform_real_distribution<float> value(-500.0f, 500.0f);
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    // Elements not set below keep their default Mat4 values, which isAffine2D must accept.
    Mat4 m;
    m.m[0] = unit(*rng);
    m.m[1] = unit(*rng);
    m.m[4] = unit(*rng);
    m.m[5] = unit(*rng);
    m.m[12] = value(*rng);
    m.m[13] = value(*rng);
    m.m[14] = unit(*rng);
    return m;
}

TEST(MathUtilTest, IsAffine2DAcceptsOnlyPlanarMatrices) {
    EXPECT_TRUE(MathUtil::isAffine2D(Mat4::IDENTITY.m));
    EXPECT_FALSE(MathUtil::isAffine2D(kGeneralMatrix.m));
    // 0.5 is neither 0 nor 1, so it spoils an element whichever of the two is required there. This
    // list and the next together cover all 16 elements.
    for (const int element : {2, 3, 6, 7, 8, 9, 10, 11, 15}) {
        Mat4 m;
        m.m[element] = 0.5f;
        EXPECT_FALSE(MathUtil::isAffine2D(m.m)) << "element " << element;
    }
    for (const int element : {0, 1, 4, 5, 12, 13, 14}) {
        Mat4 m;
        m.m[element] = 0.5f;
        EXPECT_TRUE(MathUtil::isAffine2D(m.m)) << "element " << element;
    }
}

TEST(MathUtilTest, TheAffineProductHasTheFullProductsBits) {
    std::mt19937 rng(7);
    for (int i = 0; i < 500; ++i) {
        const Mat4 a = randomAffine(&rng);
        const Mat4 b = randomAffine(&rng);
        float full[16];
        float affine[16];
        MathUtil::multiplyMatrix(a.m, b.m, full);
        MathUtil::multiplyAffine2D(a.m, b.m, affine);
        for (int e = 0; e < 16; ++e) {
            ASSERT_EQ(affine[e], full[e]) << "case " << i << " element " << e;
        }
        ASSERT_TRUE(MathUtil::isAffine2D(affine));
    }
    // The result may be one of the factors.
    Mat4 a = randomAffine(&rng);
    const Mat4 b = randomAffine(&rng);
    // Computed first, because the next call overwrites a.
    const Mat4 expected = a * b;
    MathUtil::multiplyAffine2D(a.m, b.m, a.m);
    EXPECT_EQ(a, expected);
}

}  // namespace
}  // namespace lark
