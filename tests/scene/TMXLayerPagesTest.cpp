// TMX layers of more cells than one atlas holds: every tile is drawn from
// its page at its place, cell edits and tile sprites work in later pages,
// and culling submits only the visible rows of the pages they cross.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/Mat4.h"
#include "lark/renderer/RenderPassView.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/TMXLayer.h"
#include "lark/scene/TMXMapInfo.h"
#include "tests/scene/TMXLayerFixture.h"
#include "tests/scene/TmxDocuments.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::kSurfaceSize;
using test::kTmxTile;
namespace doc = test::tmxdoc;

// Cell (x, y) holds tile (x + y) mod 16 of the sheet, so that neighbours
// differ; `empty` cells hold nothing.
std::vector<uint32_t> diagonalTiles(int width, int height, const std::vector<Vec2>& empty = {}) {
    std::vector<uint32_t> gids(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            gids[static_cast<std::size_t>(x + y * width)] = 1 + static_cast<uint32_t>((x + y) % 16);
        }
    }
    for (const Vec2& cell : empty) {
        gids[static_cast<std::size_t>(cell.x + cell.y * width)] = 0;
    }
    return gids;
}

int tileOf(int x, int y) {
    return (x + y) % 16;
}

class TMXLayerPagesTest : public test::TMXLayerFixture {
protected:
    void SetUp() override {
        test::TMXLayerFixture::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) {
            startDrawing();
            layerEncoding = doc::Encoding::Base64Zlib;
        }
    }

    void TearDown() override {
        if (culling) {
            renderer->endPassView();
        }
        test::TMXLayerFixture::TearDown();
    }

    // Culls against the whole surface from now on.
    void cullToSurface() {
        renderer->beginPassView(surfaceCullingView());
        culling = true;
    }

    // Moves the layer so that `cell` covers the surface's bottom-left 16 x
    // 16 pixels; the cells right of it and above it follow.
    static void showAtOrigin(TMXLayer* layer, const Vec2& cell) {
        layer->setPosition(-layer->getPositionAt(cell));
    }

    void draw(TMXLayer* layer) {
        renderer->clear();
        render(layer);
    }

    // The four quarters of the cell whose bottom-left corner is at surface
    // pixel (left, bottom) show tile k.
    static ::testing::AssertionResult showsTile(int left, int bottom, int k) {
        const int probes[4][2] = {{4, 12}, {12, 12}, {4, 4}, {12, 4}};
        for (int q = 0; q < 4; ++q) {
            ::testing::AssertionResult result =
                test::isColor(left + probes[q][0], bottom + probes[q][1], doc::quarterColour(k, q), 2);
            if (!result) {
                return result << " (quarter " << q << " of tile " << k << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    static ::testing::AssertionResult showsNothing(int left, int bottom) {
        return test::isColor(left + 8, bottom + 8, Color4B(0, 0, 0, 255));
    }

    bool culling = false;
};

TEST_F(TMXLayerPagesTest, AFullLayerOfManyPagesDrawsEveryTile) {
    const int side = 256;
    test::LogCapture logs;
    TMXLayer* layer = loadLayer(side, side, diagonalTiles(side, side));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(logs.lines().empty()) << logs.lines().front();
    EXPECT_EQ(layer->getTileQuadCount(), side * side);
    ASSERT_EQ(layer->getPageCount(), 4);
    for (int64_t k = 0; k < 4; ++k) {
        ASSERT_NE(layer->getPage(k), nullptr);
        EXPECT_EQ(layer->getPage(k)->getTotalQuads(), TMXLayer::kPageQuads);
        EXPECT_EQ(layer->getPage(k)->getTexture(), layer->getTexture());
    }
    EXPECT_EQ(layer->getPage(0), layer->getTextureAtlas());
    EXPECT_EQ(layer->getAtlasIndexArray().size(), static_cast<std::size_t>(side * side));
    EXPECT_TRUE(std::is_sorted(layer->getAtlasIndexArray().begin(), layer->getAtlasIndexArray().end()));

    // Without culling: every quad of every page, the last cell in place.
    showAtOrigin(layer, Vec2(side - 2, side - 1));
    draw(layer);
    EXPECT_EQ(layer->getDrawnQuadCount(), side * side);
    EXPECT_EQ(layer->getDrawnPageCount(), 4);
    EXPECT_TRUE(showsTile(0, 0, tileOf(side - 2, side - 1)));
    EXPECT_TRUE(showsTile(16, 0, tileOf(side - 1, side - 1)));
    EXPECT_TRUE(showsTile(16, 16, tileOf(side - 1, side - 2)));
    EXPECT_TRUE(showsNothing(40, 8));

    // Culled: a few rows of the last page only, the same pixels.
    cullToSurface();
    draw(layer);
    EXPECT_EQ(layer->getDrawnPageCount(), 1);
    EXPECT_GE(layer->getDrawnQuadCount(), 4 * side);
    EXPECT_LE(layer->getDrawnQuadCount(), 10 * side);
    EXPECT_EQ(layer->getDrawnQuadStart() + layer->getDrawnQuadCount(), side * side);
    EXPECT_TRUE(showsTile(16, 0, tileOf(side - 1, side - 1)));
    EXPECT_TRUE(showsTile(16, 16, tileOf(side - 1, side - 2)));

    // Rows 191 and 192 meet where page 2 ends and page 3 begins.
    showAtOrigin(layer, Vec2(0, 192));
    draw(layer);
    EXPECT_EQ(layer->getDrawnPageCount(), 2);
    EXPECT_LE(layer->getDrawnQuadCount(), 10 * side);
    EXPECT_TRUE(showsTile(0, 0, tileOf(0, 192)));
    EXPECT_TRUE(showsTile(0, 16, tileOf(0, 191)));
    EXPECT_TRUE(showsTile(16, 16, tileOf(1, 191)));

    // The quads outlive the cells: a seen page is then drawn whole.
    Sprite* corner = layer->getTileAt(Vec2(side - 2, side - 1));
    ASSERT_NE(corner, nullptr);
    layer->releaseMap();
    showAtOrigin(layer, Vec2(side - 2, side - 1));
    draw(layer);
    EXPECT_EQ(layer->getDrawnPageCount(), 1);
    EXPECT_EQ(layer->getDrawnQuadCount(), TMXLayer::kPageQuads);
    EXPECT_TRUE(showsTile(0, 0, tileOf(side - 2, side - 1)));
    EXPECT_TRUE(showsTile(16, 0, tileOf(side - 1, side - 1)));
    // A tile sprite still takes its own quad away with it.
    corner->removeFromParent();
    EXPECT_EQ(layer->getPage(3)->getTotalQuads(), TMXLayer::kPageQuads - 1);
    draw(layer);
    EXPECT_TRUE(showsNothing(0, 0));
    EXPECT_TRUE(showsTile(16, 0, tileOf(side - 1, side - 1)));
}

TEST_F(TMXLayerPagesTest, CellEditsInALaterPage) {
    // 200 x 100 cells: page 1 starts at cell (184, 81).
    const int width = 200;
    const int height = 100;
    TMXLayer* layer = loadLayer(width, height, diagonalTiles(width, height, {Vec2(12, 90)}));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getPageCount(), 2);
    TextureAtlas* page0 = layer->getPage(0);
    TextureAtlas* page1 = layer->getPage(1);
    ASSERT_NE(page1, nullptr);
    EXPECT_EQ(page0->getTotalQuads(), TMXLayer::kPageQuads);
    EXPECT_EQ(page1->getTotalQuads(), width * height - TMXLayer::kPageQuads - 1);
    cullToSurface();
    // Cells 11 to 14 of row 90 along the bottom of the surface.
    showAtOrigin(layer, Vec2(11, 90));
    draw(layer);
    EXPECT_EQ(layer->getDrawnPageCount(), 1);
    EXPECT_TRUE(showsTile(0, 0, tileOf(11, 90)));
    EXPECT_TRUE(showsNothing(16, 0));
    EXPECT_TRUE(showsTile(32, 0, tileOf(13, 90)));

    // Another tile in place, a tile in the empty cell, a tile taken away.
    layer->setTileGID(9, Vec2(11, 90));
    layer->setTileGID(10, Vec2(12, 90));
    layer->removeTileAt(Vec2(13, 90));
    EXPECT_EQ(page0->getTotalQuads(), TMXLayer::kPageQuads);
    EXPECT_EQ(page1->getTotalQuads(), width * height - TMXLayer::kPageQuads - 1);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(12, 90)), 10u);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(13, 90)), 0u);
    EXPECT_TRUE(std::is_sorted(layer->getAtlasIndexArray().begin(), layer->getAtlasIndexArray().end()));
    draw(layer);
    EXPECT_TRUE(showsTile(0, 0, 8));
    EXPECT_TRUE(showsTile(16, 0, 9));
    EXPECT_TRUE(showsNothing(32, 0));
    EXPECT_TRUE(showsTile(48, 0, tileOf(14, 90)));
    // Row 89 above is untouched.
    EXPECT_TRUE(showsTile(0, 16, tileOf(11, 89)));
    // Flags flip a tile of the later page as any other.
    layer->setTileGID(9, Vec2(11, 90), kTMXTileHorizontalFlag);
    draw(layer);
    EXPECT_TRUE(test::isColor(4, 12, doc::quarterColour(8, 1), 2));
    EXPECT_TRUE(test::isColor(12, 4, doc::quarterColour(8, 2), 2));
    // Setting the same tile again after the edits changes nothing.
    const std::vector<int32_t> orders = layer->getAtlasIndexArray();
    layer->setTileGID(10, Vec2(12, 90));
    EXPECT_EQ(layer->getAtlasIndexArray(), orders);
}

TEST_F(TMXLayerPagesTest, DepthAndOpacityReachEveryPage) {
    const int width = 200;
    const int height = 100;
    const auto layerWith = [&](const std::string& vertexZ) {
        const std::string properties =
            "<properties><property name=\"lk_vertexz\" value=\"" + vertexZ + "\"/></properties>";
        TMXTiledMap* map =
            load(width, height, kTmxTile, kTmxTile,
                 "<layer name=\"L\" width=\"200\" height=\"100\" opacity=\"0.5\">" + properties +
                     doc::data(doc::Encoding::Base64Zlib, diagonalTiles(width, height), width) + "</layer>");
        return map != nullptr ? map->getLayer("L") : nullptr;
    };
    TMXLayer* fixed = layerWith("5");
    ASSERT_NE(fixed, nullptr);
    TextureAtlas* page1 = fixed->getPage(1);
    ASSERT_NE(page1, nullptr);
    const V3F_C4B_T2F_Quad& last = page1->getQuads()[page1->getTotalQuads() - 1];
    EXPECT_EQ(last.tr.vertices.z, 5.0f);
    EXPECT_EQ(last.tr.colors.a, fixed->getPage(0)->getQuads()[0].tr.colors.a);
    EXPECT_NEAR(last.tr.colors.a, 127, 1);
    // Automatic depth: one step per row, the bottom row nearest.
    TMXLayer* automatic = layerWith("automatic");
    ASSERT_NE(automatic, nullptr);
    page1 = automatic->getPage(1);
    EXPECT_EQ(page1->getQuads()[page1->getTotalQuads() - 1].bl.vertices.z, -1.0f);
    EXPECT_EQ(page1->getQuads()[0].bl.vertices.z, -static_cast<float>(height - 81));
}

TEST_F(TMXLayerPagesTest, TileSpritesOfALaterPage) {
    const int width = 200;
    const int height = 100;
    TMXLayer* layer = loadLayer(width, height, diagonalTiles(width, height));
    ASSERT_NE(layer, nullptr);
    TextureAtlas* page1 = layer->getPage(1);
    ASSERT_NE(page1, nullptr);
    // Cell (10, 90) has order 18010: place 1626 of page 1.
    Sprite* tile = layer->getTileAt(Vec2(10, 90));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(10, 90)), tile);
    EXPECT_EQ(tile->getTextureAtlas(), page1);
    EXPECT_EQ(tile->getAtlasIndex(), 18010 - TMXLayer::kPageQuads);
    EXPECT_EQ(tile->getTexture(), layer->getTexture());
    // Edits before it in its page move it; edits in page 0 do not.
    layer->removeTileAt(Vec2(5, 90));
    EXPECT_EQ(tile->getAtlasIndex(), 18010 - TMXLayer::kPageQuads - 1);
    layer->removeTileAt(Vec2(5, 5));
    layer->setTileGID(3, Vec2(5, 90));
    EXPECT_EQ(tile->getAtlasIndex(), 18010 - TMXLayer::kPageQuads);
    cullToSurface();
    showAtOrigin(layer, Vec2(11, 90));
    draw(layer);
    EXPECT_EQ(
        std::memcmp(&page1->getQuads()[tile->getAtlasIndex()], &tile->getQuad(), sizeof(tile->getQuad())), 0);
    EXPECT_TRUE(showsTile(0, 0, tileOf(11, 90)));

    // Moved onto an emptied cell in view, it draws there; so does one
    // whose own row is far out of view.
    layer->removeTileAt(Vec2(14, 90));
    tile->setPosition(layer->getPositionAt(Vec2(14, 90)));
    layer->removeTileAt(Vec2(13, 90));
    Sprite* far = layer->getTileAt(Vec2(101, 99));
    ASSERT_NE(far, nullptr);
    far->setPosition(layer->getPositionAt(Vec2(13, 90)));
    draw(layer);
    EXPECT_TRUE(showsTile(48, 0, tileOf(10, 90)));
    EXPECT_TRUE(showsTile(32, 0, tileOf(101, 99)));
    // Another tile for its cell re-textures the sprite.
    layer->setTileGID(7, Vec2(10, 90));
    draw(layer);
    EXPECT_TRUE(showsTile(48, 0, 6));

    // Removing its cell removes the sprite and its quad.
    const int64_t before = page1->getTotalQuads();
    layer->removeTileAt(Vec2(10, 90));
    EXPECT_EQ(tile->getParent(), nullptr);
    EXPECT_EQ(page1->getTotalQuads(), before - 1);
    draw(layer);
    EXPECT_TRUE(showsNothing(48, 0));
    EXPECT_TRUE(showsTile(0, 0, tileOf(11, 90)));
}

TEST_F(TMXLayerPagesTest, ASparseLayerMakesOnlyThePagesItUses) {
    // More than 2^23 cells, in a hexagonal map whose cell order puts the
    // odd columns after the even ones: the order values of the last rows
    // need more than a float's 24 bits of precision to stay apart.
    const int width = 4096;
    const int height = 2049;
    std::vector<uint32_t> gids(static_cast<std::size_t>(width) * height, 0);
    for (int x = 1; x < 12; ++x) {
        gids[static_cast<std::size_t>(height - 1) * width + x] = static_cast<uint32_t>(x);
    }
    TMXLayer* layer = loadLayer(width, height, gids,
                                " orientation=\"hexagonal\" staggeraxis=\"x\" staggerindex=\"odd\" "
                                "hexsidelength=\"8\"");
    ASSERT_NE(layer, nullptr);
    const int64_t pages =
        (static_cast<int64_t>(width) * height + TMXLayer::kPageQuads - 1) / TMXLayer::kPageQuads;
    ASSERT_EQ(layer->getPageCount(), pages);
    for (int64_t k = 1; k + 1 < pages; ++k) {
        ASSERT_EQ(layer->getPage(k), nullptr) << k;
    }
    ASSERT_NE(layer->getPage(pages - 1), nullptr);
    EXPECT_EQ(layer->getPage(0)->getTotalQuads(), 0);
    EXPECT_EQ(layer->getPage(pages - 1)->getTotalQuads(), 11);
    const std::vector<int32_t>& orders = layer->getAtlasIndexArray();
    ASSERT_EQ(orders.size(), 11u);
    EXPECT_TRUE(std::adjacent_find(orders.begin(), orders.end(), std::greater_equal<int32_t>()) ==
                orders.end());
    // Each cell finds its own quad.
    layer->removeTileAt(Vec2(5, height - 1));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(3, height - 1)), 3u);
    Sprite* tile = layer->getTileAt(Vec2(3, height - 1));
    ASSERT_NE(tile, nullptr);
    // Its sprite is bound to the quad the cell was given.
    TextureAtlas* last = layer->getPage(pages - 1);
    EXPECT_EQ(tile->getTextureAtlas(), last);
    const V3F_C4B_T2F_Quad stored = last->getQuads()[tile->getAtlasIndex()];
    tile->updateTransform();
    EXPECT_EQ(std::memcmp(&stored, &last->getQuads()[tile->getAtlasIndex()], sizeof(stored)), 0);
    EXPECT_EQ(last->getTotalQuads(), 10);
    // Removing it empties its own cell only.
    layer->removeTileAt(Vec2(3, height - 1));
    EXPECT_EQ(tile->getParent(), nullptr);
    EXPECT_EQ(last->getTotalQuads(), 9);
    for (int x = 1; x < 12; ++x) {
        const bool gone = x == 3 || x == 5;
        EXPECT_EQ(layer->getTileGIDAt(Vec2(static_cast<float>(x), height - 1)),
                  gone ? 0u : static_cast<uint32_t>(x))
            << x;
    }
}

TEST_F(TMXLayerPagesTest, RemovingAllTileSpritesEmptiesOnlyTheirCells) {
    const int width = 200;
    const int height = 100;
    TMXLayer* layer = loadLayer(width, height, diagonalTiles(width, height));
    ASSERT_NE(layer, nullptr);
    Sprite* early = layer->getTileAt(Vec2(3, 0));
    Sprite* late = layer->getTileAt(Vec2(199, 99));
    ASSERT_NE(early, nullptr);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->getTextureAtlas(), layer->getPage(1));
    early->retain();
    layer->removeAllChildren();
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(3, 0)), 0u);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(199, 99)), 0u);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(4, 0)), static_cast<uint32_t>(1 + tileOf(4, 0)));
    EXPECT_EQ(layer->getTileQuadCount(), width * height - 2);
    EXPECT_EQ(layer->getAtlasIndexArray().size(), static_cast<std::size_t>(width * height - 2));
    // A removed sprite draws itself again.
    EXPECT_EQ(early->getBatchNode(), nullptr);
    EXPECT_EQ(early->getTextureAtlas(), nullptr);
    early->release();
}

TEST_F(TMXLayerPagesTest, TileSpritesHeldElsewhereOutliveTheirLayer) {
    TMXLayer* layer = loadLayer(200, 100, diagonalTiles(200, 100));
    ASSERT_NE(layer, nullptr);
    Sprite* tile = layer->getTileAt(Vec2(199, 99));
    ASSERT_NE(tile, nullptr);
    tile->retain();
    // The map and its layer go with the pool; the sprite stays.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(tile->getBatchNode(), nullptr);
    EXPECT_EQ(tile->getTextureAtlas(), nullptr);
    tile->setPosition(Vec2(1, 1));
    tile->release();
}

}  // namespace
}  // namespace lark
