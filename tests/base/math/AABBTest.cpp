/*
 * Checks that a default box starts inverted, with min at 99999 and max at -99999, and that two
 * given corners are stored unchanged.
 */
#include <gtest/gtest.h>

#include "lark/base/math/AABB.h"

namespace lark {
namespace {

TEST(AABBTest, DefaultIsEmpty) {
    const AABB box;
    EXPECT_EQ(box.min, Vec3(99999, 99999, 99999));
    EXPECT_EQ(box.max, Vec3(-99999, -99999, -99999));
    EXPECT_GT(box.min.x, box.max.x);
}

TEST(AABBTest, FromCorners) {
    const AABB box(Vec3(-1, -2, -3), Vec3(4, 5, 6));
    EXPECT_EQ(box.min, Vec3(-1, -2, -3));
    EXPECT_EQ(box.max, Vec3(4, 5, 6));
}

}  // namespace
}  // namespace lark
