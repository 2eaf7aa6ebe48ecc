// The page turn: flat at the start apart from its depth floor, curled
// above that floor later, drawn with depth testing, finite at the cone's
// apex, and undone when played backwards.
#include <gtest/gtest.h>

#include <cmath>

#include "lark/actions/PageTurn3D.h"
#include "lark/actions/ReverseTime.h"
#include "lark/scene/Grid3D.h"
#include "tests/support/GridGLTest.h"

namespace lark {
namespace {

using PageTurn3DTest = test::GridGLTest;

TEST_F(PageTurn3DTest, FlatAtTheStartCurledAboveTheFloorLater) {
    NodeGrid* node = makeNodeGrid();
    PageTurn3D* turn = PageTurn3D::create(1, Size(4, 4));
    turn->startWithTarget(node);
    auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->getNeedDepthTestForBlit());

    turn->update(0.0f);
    const std::vector<float>& v = grid->getVertices();
    const std::vector<float>& rest = grid->getOriginalVertices();
    for (size_t k = 0; k < v.size(); k += 3) {
        EXPECT_NEAR(v[k], rest[k], 1e-3f);
        EXPECT_NEAR(v[k + 1], rest[k + 1], 1e-3f);
        EXPECT_EQ(v[k + 2], 0.5f);
    }

    turn->update(1.0f);
    bool curled = false;
    for (size_t k = 0; k < v.size(); k += 3) {
        EXPECT_TRUE(std::isfinite(v[k]) && std::isfinite(v[k + 1]));
        EXPECT_GE(v[k + 2], 0.5f);
        curled = curled || std::fabs(v[k] - rest[k]) > 1.0f;
    }
    EXPECT_TRUE(curled);
    // The left edge lies on the cone's axis: (0, y) keeps x = 0 and rises to
    // the apex (-381.25) plus its distance from it.
    EXPECT_NEAR(v[1], -381.25f + 381.25f, 1e-3f);

    auto* back = dynamic_cast<ReverseTime*>(turn->reverse());
    ASSERT_NE(back, nullptr);
    back->startWithTarget(node);
    back->update(1.0f);
    // The backward turn brought a fresh grid; its end is the flat page.
    auto* backGrid = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(backGrid, nullptr);
    EXPECT_NEAR(backGrid->getVertices()[15], rest[15], 1e-3f);
    EXPECT_EQ(backGrid->getVertices()[17], 0.5f);
}

TEST_F(PageTurn3DTest, AVertexAtTheApexStaysFinite) {
    // Vertex (0, 0) sits exactly at the apex (0, -100) at the start.
    NodeGrid* node = NodeGrid::create(Rect(0, -100, 64, 64));
    PageTurn3D* turn = PageTurn3D::create(1, Size(2, 2));
    turn->startWithTarget(node);
    turn->update(0.0f);
    auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    for (float value : grid->getVertices()) {
        EXPECT_TRUE(std::isfinite(value));
    }
    EXPECT_NEAR(grid->getVertices()[1], -100.0f, 1e-3f);
}

}  // namespace
}  // namespace lark
