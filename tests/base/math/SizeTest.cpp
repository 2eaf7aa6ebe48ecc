/*
 * Checks Size's tolerant comparison, its per-component operators, division by zero among them, and
 * setSize.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lark/base/math/Size.h"

namespace lark {
namespace {

TEST(SizeTest, EqualsUsesStrictFloatEpsilon) {
    // The tolerance is absolute and the limit, FLT_EPSILON (about 1.19e-7), is excluded: a
    // difference of 1e-7 passes, 1.2e-7 does not.
    EXPECT_TRUE(Size(10.0f, 0.0f).equals(Size(10.0f, 1e-7f)));
    EXPECT_FALSE(Size(0.0f, 0.0f).equals(Size(1.2e-7f, 0.0f)));
    EXPECT_TRUE(Size().equals(Size::ZERO));
}

TEST(SizeTest, ComponentWiseArithmetic) {
    const Size a(4.0f, 6.0f);
    const Size b(1.0f, 2.0f);
    EXPECT_TRUE((a + b).equals(Size(5.0f, 8.0f)));
    EXPECT_TRUE((a - b).equals(Size(3.0f, 4.0f)));
    EXPECT_TRUE((a * 0.5f).equals(Size(2.0f, 3.0f)));
    EXPECT_TRUE((a / 2.0f).equals(Size(2.0f, 3.0f)));

    // Division by zero keeps the float results.
    const Size inf = a / 0.0f;
    EXPECT_TRUE(std::isinf(inf.width) && inf.width > 0);
    // Zero over zero is NaN, while 4 / 0 above is positive infinity.
    EXPECT_TRUE(std::isnan((Size::ZERO / 0.0f).height));

    Size s;
    s.setSize(7.0f, -1.0f);
    EXPECT_EQ(s.width, 7.0f);
    EXPECT_EQ(s.height, -1.0f);
}

}  // namespace
}  // namespace lark
