/*
 * Feeds outlines to the triangulator and checks the flat list of corners it returns, three to a
 * triangle. Simple outlines run in both windings and must be covered exactly, which expectCovers
 * decides from winding, position and total area together. Outlines without area or with non-finite
 * points must give nothing, and crossing ones are held only to weaker rules on count and origin of
 * the corners.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lark/scene/PolygonTriangulator.h"
#include "tests/scene/MeshChecks.h"

namespace lark {
namespace {

using test::insideOutline;
using test::outlineArea;
using test::signedTriangleArea;

struct OutlineCase {
    std::string name;
    std::vector<Vec2> outline;  // counter-clockwise
    double area;
};

// Points alternate between the outer and inner radius every pi / tips. With 5 tips that is every
// 36 degrees, starting at (outer, 0), and makes 10 points.
std::vector<Vec2> star(int tips, float outer, float inner) {
    std::vector<Vec2> points;
    for (int i = 0; i < 2 * tips; ++i) {
        const double angle = M_PI * i / tips;
        const float radius = i % 2 == 0 ? outer : inner;
        points.emplace_back(float(radius * std::cos(angle)), float(radius * std::sin(angle)));
    }
    return points;
}

// A comb: teeth of width 1 and height 4 on a 1-high back, gaps of 1.
std::vector<Vec2> comb(int teeth) {
    std::vector<Vec2> points{{0, 0}, {float(2 * teeth - 1), 0}};
    // Teeth are walked from right to left to keep the outline counter-clockwise. comb(2) gives
    // (0,0), (3,0), (3,5), (2,5), (2,1), (1,1), (1,5), (0,5); the leftmost tooth has no gap after
    // it.
    for (int i = teeth - 1; i >= 0; --i) {
        const float left = float(2 * i);
        points.insert(points.end(), {{left + 1, 5}, {left, 5}});
        if (i > 0) {
            points.insert(points.end(), {{left, 1}, {left - 1, 1}});
        }
    }
    return points;
}

std::vector<OutlineCase> cases() {
    const std::vector<Vec2> bigStar = star(500, 100.0f, 40.0f);
    return {
        {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 6.0},
        {"convex hexagon", {{2, 0}, {4, 1}, {4, 3}, {2, 4}, {0, 3}, {0, 1}}, 12.0},
        {"square with collinear points",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1.5}, {3, 3}, {1, 3}, {0, 3}},
         9.0},
        {"L shape", {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 8}, {0, 8}}, 24.0},
        {"U shape", {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}}, 28.0},
        {"comb", comb(6), 11.0 + 6 * 4.0},
        {"star", star(5, 10.0f, 4.0f), outlineArea(star(5, 10.0f, 4.0f))},
        {"star of 1000 points", bigStar, outlineArea(bigStar)},
        {"repeated points", {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}, {0, 0}}, 16.0},
        {"spike backtracking along an edge", {{0, 0}, {4, 0}, {6, 0}, {4, 0}, {4, 4}, {0, 4}}, 16.0},
    };
}

class PolygonTriangulatorTest : public ::testing::TestWithParam<bool> {};

// Every triangle winds counter-clockwise, lies inside the outline, is made of
// outline points, and together they cover the outline's area.
void expectCovers(const std::vector<Vec2>& outline, double area, const std::string& name) {
    const std::vector<Vec2> corners = triangulateOutline(outline);
    // A failed ASSERT leaves only this helper, so the remaining outlines still run.
    ASSERT_EQ(corners.size() % 3, 0u) << name;
    ASSERT_FALSE(corners.empty()) << name;
    double total = 0.0;
    for (size_t i = 0; i < corners.size(); i += 3) {
        const double triangle = signedTriangleArea(corners[i], corners[i + 1], corners[i + 2]);
        EXPECT_GT(triangle, 0.0) << name << " triangle " << i / 3;
        total += triangle;
        // One centroid inside does not prove that a triangle stays inside or overlaps no other.
        // The sum of the areas below closes that gap.
        const Vec2 centroid = (corners[i] + corners[i + 1] + corners[i + 2]) / 3.0f;
        EXPECT_TRUE(insideOutline(outline, centroid)) << name << " triangle " << i / 3;
    }
    for (const Vec2& corner : corners) {
        // The match is exact, so corners must be copied from the outline and never computed.
        EXPECT_NE(std::find(outline.begin(), outline.end(), corner), outline.end()) << name;
    }
    EXPECT_NEAR(total, area, 1e-6 * std::max(1.0, area)) << name;
}

TEST_P(PolygonTriangulatorTest, CoversSimpleOutlinesOfEitherWinding) {
    const bool clockwise = GetParam();
    // Taken by value because the outline is reversed in place. The expected triangles stay
    // counter-clockwise for either input.
    for (OutlineCase item : cases()) {
        if (clockwise) {
            std::reverse(item.outline.begin(), item.outline.end());
        }
        expectCovers(item.outline, item.area, item.name);
    }
}

INSTANTIATE_TEST_SUITE_P(Winding, PolygonTriangulatorTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Clockwise" : "CounterClockwise";
                         });

TEST(PolygonTriangulatorDegenerateTest, OutlinesWithoutAreaGiveNoTriangles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // A single non-finite point empties the whole result. Leaving out just the NaN point would
    // keep a triangle of area 8.
    const std::vector<std::vector<Vec2>> outlines = {
        {},
        {{1, 1}},
        {{0, 0}, {1, 1}},
        {{2, 2}, {2, 2}, {2, 2}, {2, 2}},
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
        {{0, 0}, {3, 0}, {1, 0}, {2, 0}},
        {{0, 0}, {4, 0}, {nan, 1}, {0, 4}},
        {{0, 0}, {infinity, 0}, {0, 4}},
    };
    for (size_t i = 0; i < outlines.size(); ++i) {
        EXPECT_TRUE(triangulateOutline(outlines[i]).empty()) << i;
    }
}

TEST(PolygonTriangulatorDegenerateTest, CrossingOutlinesGiveTrianglesOfTheirOwnPoints) {
    const std::vector<std::vector<Vec2>> outlines = {
        {{0, 0}, {4, 4}, {4, 0}, {0, 4}},                            // bow tie
        {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, -2}, {6, 2}, {-1, 3}},  // folded over itself
    };
    for (const std::vector<Vec2>& outline : outlines) {
        const std::vector<Vec2> corners = triangulateOutline(outline);
        EXPECT_EQ(corners.size() % 3, 0u);
        // A simple polygon of n points splits into n - 2 triangles, and crossing outlines may not
        // exceed that: at most 6 corners for the bow tie and 15 for the seven points.
        EXPECT_LE(corners.size(), 3 * (outline.size() - 2));
        for (const Vec2& corner : corners) {
            EXPECT_NE(std::find(outline.begin(), outline.end(), corner), outline.end());
        }
    }
}

}  // namespace
}  // namespace lark
