/*
 * Checks a rectangle stored as origin and size: its edges, equality within a small tolerance, and
 * the point and overlap tests. Edges belong to the rectangle, so a point on an edge is inside and
 * rectangles that only touch intersect.
 */
#include <gtest/gtest.h>

#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"

namespace lark {
namespace {

TEST(RectTest, ConstructionAndEdges) {
    Rect r;
    EXPECT_TRUE(r.equals(Rect::ZERO));
    r.setRect(5.0f, 6.0f, -2.0f, 3.0f);  // negative sizes are stored unchanged
    EXPECT_EQ(r.size.width, -2.0f);
    EXPECT_EQ(r.getMinX(), 5.0f);
    // The maximum is origin plus width, 5 + (-2) = 3, so with a negative size it falls below the
    // minimum.
    EXPECT_EQ(r.getMaxX(), 3.0f);
    EXPECT_EQ(r.getMinY(), 6.0f);
    EXPECT_EQ(r.getMaxY(), 9.0f);
    EXPECT_TRUE(Rect(Vec2(1, 2), Size(3, 4)).equals(Rect(1, 2, 3, 4)));
}

TEST(RectTest, Equals) {
    // The tolerance lies between 1e-7, still equal, and 1.2e-7, already different; FLT_EPSILON,
    // about 1.19e-7, falls in that gap.
    EXPECT_TRUE(Rect(0, 0, 10, 10).equals(Rect(1e-7f, 0, 10, 10)));
    EXPECT_FALSE(Rect(0, 0, 10, 10).equals(Rect(0, 0, 10, 10.001f)));
    EXPECT_FALSE(Rect(0, 0, 0, 0).equals(Rect(0, 1.2e-7f, 0, 0)));
}

TEST(RectTest, ContainsPointIncludesEdges) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        Vec2 p;
        bool inside;
    };
    // NaN compares false with every bound, so such a point must be outside.
    const Case cases[] = {
        {{10, 10}, true},      {{0, 0}, true},        {{5, 10}, true},   {{10.001f, 5}, false},
        {{-0.001f, 5}, false}, {{5, 10.001f}, false}, {{NAN, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
}

TEST(RectTest, IntersectsRectCountsTouching) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        Rect other;
        bool hit;
    };
    const Case cases[] = {
        {{10, 0, 5, 5}, true},                               // touches the right edge
        {{10.001f, 0, 5, 5}, false}, {{0, -5, 5, 5}, true},  // touches the bottom edge
        {{0, -5.001f, 5, 5}, false}, {{2, 2, 1, 1}, true},   // inside
        {{-5, -5, 20, 20}, true},                            // around
        {{-20, 0, 5, 5}, false},     {{0, 11, 5, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.intersectsRect(c.other), c.hit) << c.other.origin.x << "," << c.other.origin.y;
        // Overlap must not depend on which rectangle is asked, even when one encloses the other.
        EXPECT_EQ(c.other.intersectsRect(r), c.hit);
    }
}

}  // namespace
}  // namespace lark
