// The grids' meshes (vertex, texture-coordinate and index tables), reuse,
// flipping, the refused grid sizes, rebuilding on a size change, and the
// projection they switch.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/scene/Grid3D.h"
#include "lark/scene/TiledGrid3D.h"
#include "tests/support/GridGLTest.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using GridTest = test::GridGLTest;

// Wraps a braced list in a call so that it can stand inside EXPECT_EQ: the preprocessor would
// split a bare braced list at its commas.
std::vector<float> floats(std::initializer_list<float> values) {
    return std::vector<float>(values);
}

// Two cells by one over 100 x 50 units give a step of 50 x 50 and (2 + 1) * (1 + 1) = 6 shared
// vertices of three floats each.
TEST_F(GridTest, Grid3DTwoByOneTables) {
    Texture2D* texture = makeTexture(128, 64, std::vector<uint32_t>(128 * 64, 0xFFFFFFFF));
    Grid3D* grid = Grid3D::create(Size(2, 1), texture, false, Rect(0, 0, 100, 50));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getStep(), Vec2(50, 50));
    // Column-major: (0,0) (0,1) (1,0) (1,1) (2,0) (2,1).
    EXPECT_EQ(grid->getVertices(), floats({0, 0, 0, 0, 50, 0, 50, 0, 0, 50, 50, 0, 100, 0, 0, 100, 50, 0}));
    EXPECT_EQ(grid->getOriginalVertices(), grid->getVertices());
    EXPECT_EQ(grid->restVertexAt(Vec2(1, 1)), Vec3(50, 50, 0));
    // Vertex (x, y) has index x * 2 + y here, since a column holds two vertices. The first cell
    // therefore uses corners 0, 2, 1 and 3, and the second reuses 2 and 3 as its left edge.
    EXPECT_EQ(grid->getIndices(), (std::vector<uint16_t>{0, 2, 1, 2, 3, 1, 2, 4, 3, 4, 5, 3}));
    // Texture coordinates: the vertex over the texture's pixel size.
    EXPECT_EQ(grid->getTexCoordinates(), floats({0, 0, 0, 50 / 64.0f, 50 / 128.0f, 0, 50 / 128.0f, 50 / 64.0f,
                                                 100 / 128.0f, 0, 100 / 128.0f, 50 / 64.0f}));
}

// Unlike Grid3D, each tile owns its four corners, so the edge at x = 50 is stored twice and tiles
// can move apart. Corners run bottom-left, bottom-right, top-left, top-right, and tile n starts at
// index 4n.
TEST_F(GridTest, TiledGridTwoByOneTables) {
    Texture2D* texture = makeTexture(128, 64, std::vector<uint32_t>(128 * 64, 0xFFFFFFFF));
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 1), texture, false, Rect(0, 0, 100, 50));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getVertices(),
              floats({0, 0, 0, 50, 0, 0, 0, 50, 0, 50, 50, 0, 50, 0, 0, 100, 0, 0, 50, 50, 0, 100, 50, 0}));
    EXPECT_EQ(grid->getIndices(), (std::vector<uint16_t>{0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7}));
    const TileQuad second = grid->restTileAt(Vec2(1, 0));
    EXPECT_EQ(second.bottomLeft, Vec3(50, 0, 0));
    EXPECT_EQ(second.topRight, Vec3(100, 50, 0));
    // Two floats per vertex: entry 8 is the horizontal coordinate of vertex 4, the second tile's
    // bottom-left, and entry 15 is the vertical one of vertex 7, its top-right.
    EXPECT_EQ(grid->getTexCoordinates()[8], 50 / 128.0f);
    EXPECT_EQ(grid->getTexCoordinates()[15], 50 / 64.0f);
}

TEST_F(GridTest, FlippingChangesOnlyTextureCoordinatesAndOnlyOnChange) {
    Texture2D* texture = makeTexture(128, 64, std::vector<uint32_t>(128 * 64, 0xFFFFFFFF));
    Grid3D* grid = Grid3D::create(Size(2, 1), texture, false, Rect(0, 0, 100, 50));
    ASSERT_NE(grid, nullptr);
    // A marker that a rebuild would wipe. It survives setting the same flip value and is back to 0
    // after a real change.
    grid->setVertexAt(Vec2(0, 0), Vec3(7, 7, 7));
    grid->setTextureFlipped(false);
    EXPECT_EQ(grid->restVertexAt(Vec2(0, 0)), Vec3(0, 0, 0));
    EXPECT_EQ(grid->getVertices()[0], 7.0f) << "the same flip value rebuilt the mesh";

    // Has to be a copy, because flipping rewrites the table that the getter refers to.
    const std::vector<float> upright = grid->getTexCoordinates();
    grid->setTextureFlipped(true);
    EXPECT_EQ(grid->getVertices()[0], 0.0f);
    const std::vector<float>& flipped = grid->getTexCoordinates();
    ASSERT_EQ(flipped.size(), upright.size());
    // Coordinates come in pairs. At y = 50 the upright value is 50 / 64 = 0.78125 and the flipped
    // one is 14 / 64 = 0.21875.
    for (size_t k = 0; k < flipped.size(); k += 2) {
        EXPECT_EQ(flipped[k], upright[k]);
        // imageH (64) - y, over the pixel height.
        EXPECT_FLOAT_EQ(flipped[k + 1], 1.0f - upright[k + 1]);
    }
}

TEST_F(GridTest, ReuseFreezesTheCurrentShapeOnlyWhileCountsRemain) {
    Grid3D* grid = Grid3D::create(Size(1, 1));
    ASSERT_NE(grid, nullptr);
    grid->setVertexAt(Vec2(1, 1), Vec3(1, 2, 3));
    // The reuse count has not been set yet, so this call must leave the rest shape alone.
    grid->reuse();
    EXPECT_EQ(grid->restVertexAt(Vec2(1, 1)), Vec3(64, 64, 0));

    // One use is granted: reuse() copies the moved vertex into the rest shape and takes the count
    // down to 0.
    grid->setReuseGrid(1);
    grid->reuse();
    EXPECT_EQ(grid->restVertexAt(Vec2(1, 1)), Vec3(1, 2, 3));
    EXPECT_EQ(grid->getReuseGrid(), 0);

    TiledGrid3D* tiled = TiledGrid3D::create(Size(1, 1));
    ASSERT_NE(tiled, nullptr);
    tiled->setTileAt(Vec2(0, 0), TileQuad{});
    tiled->setReuseGrid(2);
    tiled->reuse();
    EXPECT_EQ(tiled->restTileAt(Vec2(0, 0)).topRight, Vec3(0, 0, 0));
    EXPECT_EQ(tiled->getReuseGrid(), 1);
}

TEST_F(GridTest, EmptyRectCoversTheWindowSizedTexture) {
    Grid3D* grid = Grid3D::create(Size(4, 2));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->getGridRect().size.equals(Size(64, 64)));
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 64);
    // The 64 x 64 area split into 4 columns and 2 rows.
    EXPECT_EQ(grid->getStep(), Vec2(16, 32));
    EXPECT_FALSE(grid->isActive());
}

TEST_F(GridTest, BadGridSizesAreRefusedWithALogLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Size size;
        bool grid3D;
        bool tiled;
    };
    // The upper limits follow from 16-bit indices, which address 65536 vertices. Grid3D needs (w +
    // 1) * (h + 1): 255 x 255 gives exactly 65536, while 256 x 255 gives 65792. TiledGrid3D needs
    // 4 * w * h: 128 x 128 gives 65536, while 129 x 128 gives 66048.
    const Case cases[] = {
        {Size(0, 1), false, false},    {Size(1, 0), false, false},     {Size(-2, 3), false, false},
        {Size(1.5f, 2), false, false}, {Size(nan, 2), false, false},   {Size(1e30f, 1e30f), false, false},
        {Size(255, 255), true, false}, {Size(256, 255), false, false}, {Size(128, 128), true, true},
        {Size(129, 128), true, false}, {Size(1, 1), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + " x " + std::to_string(c.size.height));
        test::LogCapture log;
        EXPECT_EQ(Grid3D::create(c.size) != nullptr, c.grid3D);
        EXPECT_EQ(TiledGrid3D::create(c.size) != nullptr, c.tiled);
        // Each class that refuses logs one line, so 0 x 1 expects two, 255 x 255 one and 1 x 1
        // none.
        const size_t refusals = (c.grid3D ? 0u : 1u) + (c.tiled ? 0u : 1u);
        EXPECT_EQ(log.count(), refusals);
        if (refusals > 0) {
            EXPECT_TRUE(log.contains("refused"));
        }
    }
}

TEST_F(GridTest, ChangingTheGridSizeRebuildsTheMesh) {
    Grid3D* grid = Grid3D::create(Size(1, 1));
    ASSERT_NE(grid, nullptr);
    grid->setGridSize(Size(4, 2));
    EXPECT_EQ(grid->getVertices().size(), 5u * 3u * 3u);
    EXPECT_EQ(grid->getIndices().size(), 4u * 2u * 6u);
    EXPECT_EQ(grid->getStep(), Vec2(16, 32));
    EXPECT_EQ(grid->restVertexAt(Vec2(4, 2)), Vec3(64, 64, 0));

    TiledGrid3D* tiled = TiledGrid3D::create(Size(1, 1));
    ASSERT_NE(tiled, nullptr);
    tiled->setGridSize(Size(8, 8));
    // 64 tiles, each with four corners of three floats.
    EXPECT_EQ(tiled->getVertices().size(), 64u * 12u);
    EXPECT_EQ(tiled->restTileAt(Vec2(7, 7)).topRight, Vec3(64, 64, 0));

    test::LogCapture log;
    tiled->setGridSize(Size(0, 3));
    EXPECT_TRUE(log.contains("refused"));
    // A refused size must leave the earlier one in force.
    EXPECT_TRUE(tiled->getGridSize().equals(Size(8, 8)));
}

TEST_F(GridTest, PositionsOutsideTheMeshAreNeitherReadNorWritten) {
    Grid3D* grid = Grid3D::create(Size(1, 1));
    TiledGrid3D* tiled = TiledGrid3D::create(Size(1, 1));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(tiled, nullptr);
    const std::vector<float> before = grid->getVertices();
    // On a 1 x 1 grid vertex positions run from 0 to 1, so 2 is the first one past the end. The
    // huge value checks that the range test comes before any index is computed from it.
    for (const Vec2& outside : {Vec2(2, 0), Vec2(0, 2), Vec2(-1, 0), Vec2(1e9f, 1e9f)}) {
        EXPECT_EQ(grid->restVertexAt(outside), Vec3::ZERO);
        grid->setVertexAt(outside, Vec3(9, 9, 9));
        tiled->setTileAt(outside, TileQuad{});
    }
    EXPECT_EQ(grid->getVertices(), before);
    // (1, 0) is a valid vertex of the plain grid but already outside the tiled one, whose only
    // tile is (0, 0).
    EXPECT_EQ(tiled->restTileAt(Vec2(1, 0)).topRight, Vec3::ZERO);
    EXPECT_EQ(tiled->getVertices(), tiled->getOriginalVertices());
}

TEST_F(GridTest, SwitchingOffRestoresTheProjectionEvenWhenNeverDrawn) {
    // Taken by value, so the switch below cannot change it.
    Mat4 expected = director->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    Grid3D* grid = Grid3D::create(Size(1, 1));
    ASSERT_NE(grid, nullptr);
    grid->setActive(true);
    grid->set2DProjection();
    // Without this check the last one would also pass if set2DProjection did nothing.
    EXPECT_NE(director->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION), expected);
    grid->setActive(false);
    EXPECT_EQ(director->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION), expected);
}

}  // namespace
}  // namespace lark
