// Starting grid actions on a NodeGrid: the grid each start gives it, reuse
// of a kept grid, replacement of a kept grid that does not fit, StopGrid and
// ReuseGrid, and the targets and sizes that are refused.
#include <gtest/gtest.h>

#include "lark/actions/Grid3DFlipEffects.h"
#include "lark/actions/Grid3DWaveEffects.h"
#include "lark/actions/GridInstantActions.h"
#include "lark/actions/ReverseTime.h"
#include "lark/actions/TiledGridWaveEffects.h"
#include "lark/scene/Grid3D.h"
#include "lark/scene/TiledGrid3D.h"
#include "tests/support/GridGLTest.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

class GridActionTest : public test::GridGLTest {
protected:
    // Null when the node has no grid or one of another kind.
    static Grid3D* grid3D(NodeGrid* node) { return dynamic_cast<Grid3D*>(node->getGrid()); }
};

TEST_F(GridActionTest, StartGivesTheNodeAnActiveGridOfTheActionsSizeAndRect) {
    NodeGrid* node = NodeGrid::create(Rect(0, 0, 40, 20));
    Waves3D* waves = Waves3D::create(1, Size(4, 2), 1, 10);
    waves->startWithTarget(node);
    Grid3D* grid = grid3D(node);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isActive());
    EXPECT_TRUE(grid->getGridSize().equals(Size(4, 2)));
    // 40 / 4 and 20 / 2: the step comes from the node's rectangle and not from the window.
    EXPECT_EQ(grid->getStep(), Vec2(10, 10));
    EXPECT_EQ(waves->getGridRect().size.width, 40.0f);
}

TEST_F(GridActionTest, ANewSizeWithoutReuseReplacesTheGrid) {
    NodeGrid* node = makeNodeGrid();
    Waves3D::create(1, Size(2, 2), 1, 10)->startWithTarget(node);
    GridBase* first = node->getGrid();
    // The extra reference keeps the first grid alive after the node lets go of it, so that it can
    // still be examined.
    first->retain();
    const uint32_t held = first->getReferenceCount();
    Waves3D::create(1, Size(4, 4), 1, 10)->startWithTarget(node);
    EXPECT_NE(node->getGrid(), first);
    EXPECT_FALSE(first->isActive());
    // Exactly one reference fewer: the node's own. The test's reference is given back on the next
    // line.
    EXPECT_EQ(first->getReferenceCount(), held - 1) << "the node still holds the first grid";
    first->release();
    EXPECT_TRUE(node->getGrid()->isActive());
}

TEST_F(GridActionTest, ReuseKeepsTheGridAndFreezesItsShapeOncePerCount) {
    NodeGrid* node = makeNodeGrid();
    Waves3D* first = Waves3D::create(1, Size(2, 2), 1, 10);
    first->startWithTarget(node);
    // Bends the grid so that its shape differs from the flat one. At a phase of pi / 2 vertex (1,
    // 1) has a z of about 8, which the frozen rest shape must show.
    first->update(0.25f);
    Grid3D* grid = grid3D(node);
    ReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 2);

    // Vertex (1, 1) is element 4.
    const Vec3 shaped(grid->getVertices()[12], grid->getVertices()[13], grid->getVertices()[14]);
    // A start on a grid with a reuse count uses up one count, 2 to 1, and takes the present
    // vertices as the rest shape instead of building a new grid.
    Waves3D::create(1, Size(2, 2), 1, 10)->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_EQ(grid->getReuseGrid(), 1);
    EXPECT_EQ(grid->restVertexAt(Vec2(1, 1)), shaped);

    // Uses the last count. At 0 a further start would no longer be a reuse.
    Waves3D::create(1, Size(2, 2), 1, 10)->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_EQ(grid->getReuseGrid(), 0);
}

TEST_F(GridActionTest, AKeptGridOfAnotherSizeOrKindIsReplaced) {
    NodeGrid* node = makeNodeGrid();
    Waves3D::create(1, Size(2, 2), 1, 10)->startWithTarget(node);
    GridBase* small = node->getGrid();
    // The count is set directly here. A positive count alone does not save the grid: size and kind
    // must match the new effect as well.
    small->setReuseGrid(3);
    // A bigger effect on the small grid would address vertices it lacks.
    Waves3D* big = Waves3D::create(1, Size(8, 8), 1, 10);
    big->startWithTarget(node);
    ASSERT_NE(node->getGrid(), small);
    EXPECT_TRUE(node->getGrid()->getGridSize().equals(Size(8, 8)));
    // Runs over all 81 vertices of the 8 x 8 grid; the 2 x 2 grid had only 9.
    big->update(0.5f);

    node->getGrid()->setReuseGrid(3);
    // The size matches this time, but a tile effect needs a TiledGrid3D, so the kept Grid3D is
    // replaced.
    WavesTiles3D::create(1, Size(8, 8), 1, 10)->startWithTarget(node);
    EXPECT_NE(dynamic_cast<TiledGrid3D*>(node->getGrid()), nullptr);
}

TEST_F(GridActionTest, StopGridAndReuseGridActOnlyOnAnActiveGrid) {
    NodeGrid* node = makeNodeGrid();
    // With no grid on the node both actions do nothing; in particular they do not create one.
    StopGrid::create()->startWithTarget(node);
    ReuseGrid::create(1)->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), nullptr);

    Waves3D::create(1, Size(2, 2), 1, 10)->startWithTarget(node);
    GridBase* grid = node->getGrid();
    StopGrid::create()->startWithTarget(node);
    EXPECT_FALSE(grid->isActive());
    StopGrid::create()->startWithTarget(node);
    // The grid still exists but is stopped, so the count of 2 is not taken over.
    ReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 0);
    EXPECT_EQ(ReuseGrid::create(3)->reverse()->getDuration(), 0.0f);
}

TEST_F(GridActionTest, NonGridTargetsAndRefusedSizesChangeNothing) {
    Node* plain = Node::create();
    test::LogCapture log;
    Waves3D* waves = Waves3D::create(1, Size(2, 2), 1, 10);
    // The refused start leaves the action without a grid. The update and the vertex query that
    // follow must cope with that, the query by answering zero.
    waves->startWithTarget(plain);
    waves->update(0.5f);
    EXPECT_EQ(waves->restVertexAt(Vec2(0, 0)), Vec3::ZERO);
    EXPECT_TRUE(log.contains("not a NodeGrid"));
    StopGrid::create()->startWithTarget(plain);

    // An empty, a negative and a very large size. Creation accepts all three; the refusal comes at
    // the start, after which an update must still be harmless.
    for (const Size& size : {Size(0, 0), Size(-3, 2), Size(1000, 1000)}) {
        NodeGrid* node = makeNodeGrid();
        Waves3D* bad = Waves3D::create(1, size, 1, 10);
        ASSERT_NE(bad, nullptr);
        bad->startWithTarget(node);
        bad->update(1.0f);
        EXPECT_EQ(node->getGrid(), nullptr);
    }
    // One capture spans the whole loop, so these lines may come from whichever size was logged.
    EXPECT_TRUE(log.contains("refused"));
    EXPECT_TRUE(log.contains("no grid"));
}

TEST_F(GridActionTest, ReverseIsTheEffectBackwardsInTime) {
    NodeGrid* node = makeNodeGrid();
    // The reverse is a wrapper that runs the flip at 1 - t, not a flip with exchanged corners.
    auto* reversed = dynamic_cast<ReverseTime*>(FlipX3D::create(1)->reverse());
    ASSERT_NE(reversed, nullptr);
    reversed->startWithTarget(node);
    reversed->update(0.0f);
    // Progress 0 backwards is the flip's end: the mirror image.
    EXPECT_NEAR(grid3D(node)->getVertices()[0], 64.0f, 1e-3f);
}

}  // namespace
}  // namespace lark
