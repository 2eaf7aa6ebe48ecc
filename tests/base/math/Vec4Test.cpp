/*
 * Checks how Vec4 unpacks a colour, sets its components and scales.
 */
#include <gtest/gtest.h>

#include "lark/base/math/Vec4.h"

namespace lark {
namespace {

TEST(Vec4Test, FromColorReadsFourBytesMostSignificantFirst) {
    // Red is the top byte and alpha the lowest: 0x80 is 128, giving 128 / 255.
    EXPECT_EQ(Vec4::fromColor(0xFF000080u), Vec4(1.0f, 0.0f, 0.0f, 128 / 255.0f));
    EXPECT_EQ(Vec4::fromColor(0x00FF4020u), Vec4(0.0f, 1.0f, 64 / 255.0f, 32 / 255.0f));
}

TEST(Vec4Test, SetAndScale) {
    Vec4 v;
    EXPECT_EQ(v, Vec4(0, 0, 0, 0));
    v.set(1, 2, 3, 4);
    v *= 0.5f;
    EXPECT_EQ(v, Vec4(0.5f, 1.0f, 1.5f, 2.0f));
    Vec4 w;
    w.set(v);
    EXPECT_EQ(w, v);
}

}  // namespace
}  // namespace lark
