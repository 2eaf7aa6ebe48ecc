/*
 * Checks three float helpers with exact comparisons, using inputs whose results need no rounding.
 */
#include <gtest/gtest.h>

#include "lark/core/math/Mat4.h"
#include "lark/core/math/MathUtil.h"

namespace lark {
namespace {

// A matrix that is neither orthogonal nor affine.
const Mat4 kGeneral(2, 1, 0, 0.5f, -1, 3, 1, 0, 0.25f, 0, 4, 1, 5, -2, 1, 1);

TEST(MathUtilTest, ScalarAndCross) {
    float raw[16];
    MathUtil::multiplyMatrix(kGeneral.m, -1.0f, raw);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(raw[i], -kGeneral.m[i]);

    float v[3] = {1, 0, 0};
    const float w[3] = {0, 1, 0};
    // v is operand and destination: if v[0] became 0 before z = v[0]*w[1] - v[1]*w[0] was
    // computed, z would be 0, not 1.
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

}  // namespace
}  // namespace lark
