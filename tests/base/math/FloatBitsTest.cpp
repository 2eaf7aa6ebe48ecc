#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lark/base/math/FloatBits.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/MathUtil.h"

namespace lark {
namespace {

// The values where bit compares and float compares could part: both zeros,
// NaNs of either sign, the neighbours of 0 and 1, infinities.
const float kSpecial[] = {0.0f,
                          -0.0f,
                          1.0f,
                          -1.0f,
                          std::numeric_limits<float>::quiet_NaN(),
                          -std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::denorm_min(),
                          -std::numeric_limits<float>::denorm_min(),
                          std::nextafter(1.0f, 2.0f),
                          std::nextafter(1.0f, 0.0f),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          2.5f};

TEST(FloatBits, SingleValuesCompareAsFloats) {
    for (const float v : kSpecial) {
        SCOPED_TRACE(v);
        EXPECT_EQ(float_bits::allZero(float_bits::of(v)), v == 0.0f);
        EXPECT_EQ(float_bits::isOne(v), v == 1.0f);
    }
}

TEST(FloatBits, AnOrIsZeroOnlyWhenEveryValueIs) {
    for (const float a : kSpecial) {
        for (const float b : kSpecial) {
            EXPECT_EQ(float_bits::allZero(float_bits::of(a) | float_bits::of(b)), a == 0.0f && b == 0.0f)
                << a << " " << b;
        }
    }
}

// MathUtil::isAffine2D compares on the bits: it must answer as the nine
// plain float compares do.
bool isAffine2DByFloatCompares(const float* m) {
    return m[2] == 0.0f && m[3] == 0.0f && m[6] == 0.0f && m[7] == 0.0f && m[8] == 0.0f && m[9] == 0.0f &&
           m[10] == 1.0f && m[11] == 0.0f && m[15] == 1.0f;
}

TEST(FloatBits, MathUtilIsAffine2DAnswersAsFloatCompares) {
    // Every special value in every element of the identity and of a 2D
    // matrix.
    Mat4 planar = Mat4::IDENTITY;
    planar.m[0] = 0.5f;
    planar.m[1] = 0.8f;
    planar.m[4] = -0.8f;
    planar.m[12] = 40.0f;
    planar.m[14] = 3.0f;
    for (const Mat4& base : {Mat4::IDENTITY, planar}) {
        for (int element = 0; element < 16; ++element) {
            for (const float v : kSpecial) {
                Mat4 m = base;
                m.m[element] = v;
                EXPECT_EQ(MathUtil::isAffine2D(m.m), isAffine2DByFloatCompares(m.m)) << element << " " << v;
            }
        }
    }
}

}  // namespace
}  // namespace lark
