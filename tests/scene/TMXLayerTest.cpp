// TMX layers and maps on the headless GL context: tiles placed for every
// orientation, depth, cell edits, the layer choice of the map node, checks
// of every cell position, culling by rows, and flipped tiles read back.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "lark/renderer/RenderPassView.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/TMXLayer.h"
#include "lark/scene/TMXMapInfo.h"
#include "lark/scene/TMXTiledMap.h"
#include "tests/scene/TMXLayerFixture.h"
#include "tests/scene/TmxDocuments.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::kSurfaceSize;
using test::LogCapture;
namespace doc = test::tmxdoc;

// The drawing tests rest on this being 16. Their fixed probes, such as pixels 4 and 12 of a cell,
// fall inside 8-point quarters, and four cells side by side fill the 64-point surface.
constexpr int kTile = test::kTmxTile;

using TMXLayerTest = test::TMXLayerFixture;

// Expected positions are the tile's lower-left corner with y upward, while rows count downward
// from the top. That is why cell (0, 0) of the two-row orthogonal map lies at y = (2 - 0 - 1) * 16
// = 16 and row 1 at y = 0.
TEST_F(TMXLayerTest, CellPositionsForEachOrientation) {
    struct Case {
        const char* what;
        std::string map;
        int width, height, tileWidth, tileHeight;
        Vec2 cell, position;
    };
    // The isometric cell (0, 0) is the top of the diamond: x = (4 - 1) * 32 = 96, y = (2 * 4 - 2)
    // * 16 = 96. Hexagonal rows lie (32 + 8) / 2 = 20 apart, so row 1 of 4 is at 2 * 20 = 40.
    // Index "even" moves the odd rows left by half a tile, giving x = 32 - 16 = 16. With axis x,
    // column 1 is at x = 20 and drops by half a tile, from 96 to 80.
    const Case cases[] = {
        {"orthogonal", " orientation=\"orthogonal\"", 3, 2, 32, 16, Vec2(0, 0), Vec2(0, 16)},
        {"orthogonal", " orientation=\"orthogonal\"", 3, 2, 32, 16, Vec2(2, 1), Vec2(64, 0)},
        {"isometric", " orientation=\"isometric\"", 4, 4, 64, 32, Vec2(0, 0), Vec2(96, 96)},
        {"staggered", " orientation=\"staggered\"", 4, 4, 64, 32, Vec2(0, 1), Vec2(32, 32)},
        {"hexagonal y even",
         " orientation=\"hexagonal\" staggeraxis=\"y\" staggerindex=\"even\" hexsidelength=\"8\"", 4, 4, 32,
         32, Vec2(1, 1), Vec2(16, 40)},
        {"hexagonal x odd",
         " orientation=\"hexagonal\" staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"8\"", 4, 4, 32,
         32, Vec2(1, 0), Vec2(20, 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.cell.x) + "," + std::to_string(c.cell.y));
        // All cells hold GID 1, so the layer has tiles to draw whatever the orientation; the
        // position depends on the grid and the map attributes, not on the GIDs.
        TMXLayer* layer =
            loadLayer(c.width, c.height, std::vector<uint32_t>(static_cast<size_t>(c.width * c.height), 1),
                      c.map, c.tileWidth, c.tileHeight);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getPositionAt(c.cell), c.position);
    }
    TMXLayer* ortho = loadLayer(3, 2, {1, 1, 1, 1, 1, 1}, " orientation=\"orthogonal\"", 32, 16);
    ASSERT_NE(ortho, nullptr);
    EXPECT_TRUE((ortho->getContentSize()).equals(Size(96, 32)));
    // The size in the description is that of a grid cell, 32 by 16, not the layer's 3 by 2 cells
    // or its 96 by 32 points.
    EXPECT_EQ(ortho->getDescription(), "<TMXLayer | tag = 0, size = 32,16>");
}

// Atlas indices name places in drawing order, not plain column numbers. Here columns 0, 2, 4, 1, 3
// take places 0 to 4, so a quad has to be looked up by its place and not by its column.
TEST_F(TMXLayerTest, QuadsAreAppendedInCellOrder) {
    // Hexagonal maps with stagger axis x draw one parity of columns first.
    TMXLayer* layer =
        loadLayer(5, 1, {1, 2, 3, 4, 5},
                  " orientation=\"hexagonal\" staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"8\"");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    const V3F_C4B_T2F_Quad* quads = layer->getTextureAtlas()->getQuads();
    // Columns 0, 2, 4, then 1, 3.
    EXPECT_LT(quads[1].bl.vertices.x, quads[2].bl.vertices.x);
    // With columns (16 + 8) / 2 = 12 apart, quad 3 is column 1 at x = 12 and quad 1 is column 2 at
    // x = 24. In plain column order quad 3 would lie to the right of quad 1 and this would fail.
    EXPECT_LT(quads[3].bl.vertices.x, quads[1].bl.vertices.x);
    // Removing column 3 takes the last quad away.
    layer->removeTileAt(Vec2(3, 0));
    // Column 3 has place 4 in drawing order, so the entry that goes is 4. Were the entries column
    // numbers, 3 would be missing instead. Setting the cell again must bring back the same place
    // at the end.
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<int32_t>{0, 1, 2, 3}));
    layer->setTileGID(7, Vec2(3, 0));
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

// Depth comes from a layer property and is written into the vertices. A number gives one depth for
// the whole layer; the word "automatic" gives a depth that depends on the row.
TEST_F(TMXLayerTest, VertexZFromTheLayerProperties) {
    const std::string fixed = "<properties><property name=\"lk_vertexz\" value=\"5\"/></properties>";
    TMXTiledMap* map = load(2, 2, kTile, kTile,
                            "<layer name=\"L\" width=\"2\" height=\"2\">" + fixed +
                                doc::data(doc::Encoding::Xml, {1, 2, 3, 4}, 2) + "</layer>");
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("L");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getVertexZValue(), 5);
    for (int64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(layer->getTextureAtlas()->getQuads()[i].bl.vertices.z, 5.0f);
    }
    const std::string automatic =
        "<properties><property name=\"lk_vertexz\" value=\"automatic\"/></properties>";
    std::vector<uint32_t> column(10, 1);
    // A single column makes the quad index equal to the row, so quads 0 and 9 are the top and
    // bottom rows of ten.
    map = load(1, 10, kTile, kTile,
               "<layer name=\"L\" width=\"1\" height=\"10\">" + automatic +
                   doc::data(doc::Encoding::Csv, column, 1) + "</layer>");
    ASSERT_NE(map, nullptr);
    layer = map->getLayer("L");
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->usesAutomaticVertexZ());
    // The depth is the row minus the row count: 0 - 10 = -10 for the top row and 9 - 10 = -1 for
    // the bottom one. Lower rows therefore get the greater z.
    EXPECT_EQ(layer->getTextureAtlas()->getQuads()[0].bl.vertices.z, -10.0f);
    EXPECT_EQ(layer->getTextureAtlas()->getQuads()[9].bl.vertices.z, -1.0f);
}

// Follows one layer through a chain of edits, so the order of the steps matters: each check counts
// on the cells as the steps before left them.
TEST_F(TMXLayerTest, CellReadsAndEdits) {
    TMXLayer* layer = loadLayer(3, 2, {1, 0, 0x80000005u, 2, 3, 0});
    ASSERT_NE(layer, nullptr);
    TextureAtlas* atlas = layer->getTextureAtlas();
    // Six cells, two of them 0: empty cells take no quad. The places of the quads thus differ from
    // the cell numbers, and cell (2, 0), which is cell 2, has quad 1.
    ASSERT_EQ(atlas->getTotalQuads(), 4);
    uint32_t flags = 0;
    // The raw value 0x80000005 has the flip flag in its top bit and the GID in the low ones. The
    // read must split them, returning 5 and handing the flag back through the pointer.
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0), &flags), 5u);
    EXPECT_EQ(flags, kTMXTileHorizontalFlag);
    EXPECT_EQ(layer->getTileFlagsAt(Vec2(2, 0)), kTMXTileHorizontalFlag);

    // The same GID and flags: nothing changes.
    const V3F_C4B_T2F_Quad before = atlas->getQuads()[1];
    layer->setTileGID(5, Vec2(2, 0), kTMXTileHorizontalFlag);
    EXPECT_EQ(std::memcmp(&before, &atlas->getQuads()[1], sizeof(before)), 0);
    // Another GID re-textures the quad in place.
    layer->setTileGID(6, Vec2(2, 0));
    EXPECT_NE(std::memcmp(&before, &atlas->getQuads()[1], sizeof(before)), 0);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0), &flags), 6u);
    EXPECT_EQ(flags, 0u);
    // An empty cell gets a quad in cell order.
    layer->setTileGID(9, Vec2(1, 0));
    EXPECT_EQ(atlas->getTotalQuads(), 5);
    // The new cell 1 goes between cells 0 and 2, so quads from place 1 on move up by one. Entry 5
    // is absent since cell (2, 1) is still empty.
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // GID 0 removes it again.
    layer->setTileGID(0, Vec2(1, 0));
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 0u);
    // The gap at 1 shows that entries keep the cell's number while the quads behind the removed
    // one close up: cell 2 is back at quad 1.
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<int32_t>{0, 2, 3, 4}));
}

// A tile sprite shares the layer's quad, so its atlas index has to follow as quads are inserted or
// removed before it. Its tag here equals the cell number, 2, as the one-row layer is full and
// drawn in cell order.
TEST_F(TMXLayerTest, TileSpritesStayBoundToTheirQuads) {
    TMXLayer* layer = loadLayer(3, 1, {1, 2, 3});
    ASSERT_NE(layer, nullptr);
    Sprite* tile = layer->getTileAt(Vec2(2, 0));
    ASSERT_NE(tile, nullptr);
    // Asking twice must give the same sprite; a second one for the cell would mean two owners of a
    // single quad.
    EXPECT_EQ(layer->getTileAt(Vec2(2, 0)), tile);
    EXPECT_EQ(tile->getAtlasIndex(), 2);
    EXPECT_EQ(tile->getTag(), 2);
    // A quad inserted before it moves it up; a removal moves it back.
    layer->removeTileAt(Vec2(0, 0));
    EXPECT_EQ(tile->getAtlasIndex(), 1);
    layer->setTileGID(4, Vec2(0, 0));
    EXPECT_EQ(tile->getAtlasIndex(), 2);
    layer->removeTileAt(Vec2(2, 0));
    // Emptying a cell also takes its sprite out of the layer, so the sprite no longer has a parent
    // whose quads it could write to.
    EXPECT_EQ(tile->getParent(), nullptr);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 0u);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<int32_t>{0, 1}));
    // Reordering a tile sprite leaves the quads in cell order.
    Sprite* first = layer->getTileAt(Vec2(1, 0));
    ASSERT_NE(first, nullptr);
    const V3F_C4B_T2F_Quad quad = layer->getTextureAtlas()->getQuads()[0];
    // By z order alone the sprite would now sort before everything else. The layer must keep it on
    // quad 1, since the atlas index array is sorted by cell and a swapped quad would no longer
    // match it.
    first->setLocalZOrder(-5);
    layer->sortAllChildren();
    EXPECT_EQ(first->getAtlasIndex(), 1);
    EXPECT_EQ(std::memcmp(&quad, &layer->getTextureAtlas()->getQuads()[0], sizeof(quad)), 0);
    // Children join only through getTileAt.
    LogCapture logs;
    // Going through the base class brings the four addChild overloads within reach, whichever of
    // them the layer class declares itself. None of the four may add a child or a quad, so the
    // count stays at the one sprite that getTileAt made for cell (1, 0).
    Node* asNode = layer;
    asNode->addChild(Sprite::create(), 0, 9);
    asNode->addChild(Sprite::create());
    asNode->addChild(Sprite::create(), 3);
    asNode->addChild(Sprite::create(), 3, "named");
    EXPECT_EQ(layer->getChildrenCount(), 1);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(TMXLayerTest, EveryCellPositionIsChecked) {
    TMXLayer* layer = loadLayer(2, 2, {1, 2, 3, 4});
    ASSERT_NE(layer, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Vec2& p : {Vec2(-1, 0), Vec2(2, 0), Vec2(0, 2), Vec2(0, -0.5f), Vec2(nan, 0), Vec2(0, inf),
                          Vec2(-inf, 0), Vec2(1e10f, 1e10f)}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        // A new capture for each position, so the count below covers these four calls alone: one
        // line from each of the two reads and the two edits.
        LogCapture logs;
        EXPECT_EQ(layer->getTileGIDAt(p), 0u);
        EXPECT_EQ(layer->getTileAt(p), nullptr);
        layer->setTileGID(3, p);
        layer->removeTileAt(p);
        EXPECT_EQ(logs.lines().size(), 4u);
        EXPECT_TRUE(logs.contains("is outside the layer"));
    }
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 4);
    // Releasing the map drops the cell array but not the quads. After it, reads give 0 and edits
    // must stop before touching the cells, with a message of their own, while the four quads stay
    // in the atlas.
    layer->releaseMap();
    LogCapture logs;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    layer->setTileGID(3, Vec2(0, 0));
    layer->removeTileAt(Vec2(0, 0));
    EXPECT_TRUE(logs.contains("has no cells"));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 4);
}

// Separates three things that are easy to mix up: the records of the document (five here), the
// visible ones that getLayerNum counts (four, without "B"), and the layer nodes really made
// (three, as "E" has no tiles).
TEST_F(TMXLayerTest, MapMakesOneLayerPerVisibleLayerRecord) {
    const auto layer = [](const std::string& name, int width, int height, const std::vector<uint32_t>& gids,
                          const std::string& extra = "") {
        return doc::layer(name, width, height, doc::data(doc::Encoding::Base64Zlib, gids, width), extra);
    };
    TMXTiledMap* map =
        load(4, 4, kTile, kTile,
             layer("A", 4, 1, {1, 1, 1, 1}) + layer("B", 1, 1, {1}, " visible=\"0\"") +
                 layer("E", 1, 1, {0}) + layer("C", 1, 5, {1, 1, 1, 1, 1}) + layer("C", 1, 1, {2}));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getLayerNum(), 4);
    ASSERT_EQ(map->getChildrenCount(), 3);
    const TMXLayer* a = map->getLayer("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getTag(), 0);
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(map->getLayer("B"), nullptr);
    // "E" has only empty cells: no layer, but it keeps its tag.
    EXPECT_EQ(map->getLayer("E"), nullptr);
    const TMXLayer* c = map->getLayer("C");
    ASSERT_NE(c, nullptr);
    // Tags count the visible records: "A" is 0, "E" uses up 1, and the first "C" is 2. Of two
    // layers with the same name the lookup gives the earlier, which the size of 1 by 5 confirms.
    EXPECT_EQ(c->getTag(), 2);
    EXPECT_TRUE((c->getLayerSize()).equals(Size(1, 5)));
    // The widest layer and the highest, from two layers.
    EXPECT_TRUE((map->getContentSize()).equals(Size(4 * kTile, 5 * kTile)));
    map->setTag(7);
    // "Layers" is the number of child nodes, 3, not the 4 that getLayerNum gives.
    EXPECT_EQ(map->getDescription(), "<TMXTiledMap | Tag = 7, Layers = 3");
}

// A layer draws from one texture, so it has to settle on one tileset. The sets here start at GIDs
// 1 and 65; the highest set that a cell of the layer reaches is taken.
TEST_F(TMXLayerTest, LayerDrawsWithTheLastTilesetItsCellsReach) {
    dir.write("second.tga", doc::tilesetImage(test::kTmxTilesPerRow, kTile));
    const std::string sets =
        doc::tileset(1, kTile, "tiles.tga", 64) + doc::tileset(65, kTile, "second.tga", 64);
    const std::string path = dir.write(
        "two.tmx", doc::map(2, 1, kTile, kTile,
                            sets + doc::layer("high", 2, 1, doc::data(doc::Encoding::Csv, {3, 70}, 2)) +
                                doc::layer("low", 2, 1, doc::data(doc::Encoding::Csv, {3, 5}, 2))));
    TMXTiledMap* map = TMXTiledMap::create(path);
    ASSERT_NE(map, nullptr);
    const TMXLayer* high = map->getLayer("high");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->getTileSet()->_firstGid, 65u);
    // GID 3 lies below the chosen set's first GID of 65, so that cell gets no quad, and GID 70
    // gives the single one. The layer "low" stays under 65 and keeps both its tiles.
    EXPECT_EQ(high->getTextureAtlas()->getTotalQuads(), 1);
    const TMXLayer* low = map->getLayer("low");
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->getTileSet()->_firstGid, 1u);
    EXPECT_EQ(low->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(TMXLayerTest, MapLookups) {
    // The tile properties are spliced in ten characters before the end of the tileset text, which
    // is the length of its closing tag, so they land inside the element. Tile ids count from 0
    // within the set: id 1 with first GID 1 is GID 2.
    const std::string body =
        "<properties><property name=\"music\" value=\"calm\"/></properties>" +
        doc::tileset(1, kTile, "tiles.tga", 64)
            .replace(
                doc::tileset(1, kTile, "tiles.tga", 64).size() - 10, 0,
                "<tile id=\"1\"><properties><property name=\"solid\" value=\"1\"/></properties></tile>") +
        doc::layer("L", 1, 1, doc::data(doc::Encoding::Xml, {1}, 1)) +
        "<objectgroup name=\"g\"><object x=\"1\"/><object name=\"spawn\" x=\"2\"/></objectgroup>";
    TMXTiledMap* map = TMXTiledMap::create(dir.write("look.tmx", doc::map(1, 1, kTile, kTile, body)));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getProperty("music").asString(), "calm");
    EXPECT_TRUE(map->getProperty("none").isNull());
    EXPECT_EQ(map->getPropertiesForGID(2).asValueMap().at("solid").asString(), "1");
    EXPECT_TRUE(map->getPropertiesForGID(3).isNull());
    Value* stored = nullptr;
    EXPECT_TRUE(map->getPropertiesForGID(2, &stored));
    ASSERT_NE(stored, nullptr);
    Value* untouched = stored;
    // When nothing is found, the form with an output pointer returns false and must leave the
    // caller's pointer as it was, not set it to null. It is preset to a known address so that this
    // can be seen.
    EXPECT_FALSE(map->getPropertiesForGID(3, &untouched));
    EXPECT_EQ(untouched, stored);
    TMXObjectGroup* group = map->getObjectGroup("g");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(map->getObjectGroup("h"), nullptr);
    EXPECT_FLOAT_EQ(group->getObject("spawn").at("x").asFloat(), 2.0f);
    // The group does hold an object without a name, yet an empty name must not find it. A failed
    // lookup gives an empty map of values, so callers can test with empty().
    EXPECT_TRUE(group->getObject("").empty());
    EXPECT_TRUE(group->getObject("other").empty());
}

// Draws the line between two kinds of failure. A document that cannot be read, is malformed, or
// has two values for a single cell gives no map at all; a missing tileset image costs just the
// layer that needs it.
TEST_F(TMXLayerTest, UnusableDocumentsGiveNoMap) {
    LogCapture logs;
    EXPECT_EQ(TMXTiledMap::create(dir.path() + "/missing.tmx"), nullptr);
    EXPECT_EQ(TMXTiledMap::createWithXML("<map", dir.path()), nullptr);
    EXPECT_EQ(
        TMXTiledMap::createWithXML(
            doc::map(1, 1, 8, 8,
                     "<layer name=\"L\" width=\"1\" height=\"1\"><data encoding=\"csv\">1,2</data></layer>"),
            dir.path()),
        nullptr);
    EXPECT_TRUE(logs.contains("gives no map"));
    // A layer whose tileset image is missing is left out.
    TMXTiledMap* map =
        TMXTiledMap::createWithXML(doc::map(1, 1, 8, 8,
                                            doc::tileset(1, 8, "nowhere.tga", 8) +
                                                doc::layer("L", 1, 1, doc::data(doc::Encoding::Xml, {1}, 1))),
                                   dir.path());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChildrenCount(), 0);
    // The record is still counted although no node was made for it, so this number must not be
    // used as the number of children.
    EXPECT_EQ(map->getLayerNum(), 1);
    EXPECT_TRUE(logs.contains("cannot be made and is left out"));
}

TEST_F(TMXLayerTest, ContentSizeIsTheAreaTheTilesCover) {
    // Tiles as large as the grid's cells: the content size must reach from
    // the layer's origin (or its leftmost and lowest tile, when a staggered
    // layout puts one before the origin) to its rightmost and highest tile.
    struct Case {
        std::string map;
        int width, height;
    };
    const std::string hexagonal = " orientation=\"hexagonal\" hexsidelength=\"8\"";
    // Single rows and columns are listed because the half-tile shift then has no second row or
    // column to act on. With index "odd", 3 by 4 staggered cells are 3 * 16 + 8 = 56 wide, but 3
    // by 1 are just 48.
    const Case cases[] = {
        {" orientation=\"orthogonal\"", 3, 2},
        {" orientation=\"staggered\" staggeraxis=\"y\" staggerindex=\"odd\"", 3, 4},
        {" orientation=\"staggered\" staggeraxis=\"y\" staggerindex=\"even\"", 3, 5},
        {" orientation=\"staggered\" staggeraxis=\"y\" staggerindex=\"odd\"", 3, 1},
        {" orientation=\"staggered\" staggeraxis=\"y\" staggerindex=\"even\"", 3, 1},
        {" orientation=\"staggered\" staggeraxis=\"x\" staggerindex=\"odd\"", 4, 3},
        {" orientation=\"staggered\" staggeraxis=\"x\" staggerindex=\"even\"", 5, 3},
        {" orientation=\"staggered\" staggeraxis=\"x\" staggerindex=\"odd\"", 1, 3},
        {" orientation=\"staggered\" staggeraxis=\"x\" staggerindex=\"even\"", 1, 3},
        {hexagonal + " staggeraxis=\"y\" staggerindex=\"odd\"", 3, 4},
        {hexagonal + " staggeraxis=\"y\" staggerindex=\"even\"", 3, 5},
        {hexagonal + " staggeraxis=\"y\" staggerindex=\"even\"", 3, 1},
        {hexagonal + " staggeraxis=\"x\" staggerindex=\"odd\"", 4, 3},
        {hexagonal + " staggeraxis=\"x\" staggerindex=\"even\"", 5, 3},
        {hexagonal + " staggeraxis=\"x\" staggerindex=\"odd\"", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        TMXLayer* layer = loadLayer(c.width, c.height,
                                    std::vector<uint32_t>(static_cast<size_t>(c.width * c.height), 1), c.map);
        ASSERT_NE(layer, nullptr);
        TextureAtlas* atlas = layer->getTextureAtlas();
        ASSERT_EQ(atlas->getTotalQuads(), c.width * c.height);
        // The bounds start at 0 to keep the layer's origin inside them, while a tile before it
        // still widens them. In the 3 by 5 hexagonal case with index "even", odd rows begin at x =
        // -8 and even ones end at 48, so the width is 56.
        float left = 0.0f;
        float bottom = 0.0f;
        float right = 0.0f;
        float top = 0.0f;
        for (int64_t i = 0; i < atlas->getTotalQuads(); ++i) {
            const V3F_C4B_T2F_Quad& quad = atlas->getQuads()[i];
            for (const V3F_C4B_T2F* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
                left = std::min(left, corner->vertices.x);
                bottom = std::min(bottom, corner->vertices.y);
                right = std::max(right, corner->vertices.x);
                top = std::max(top, corner->vertices.y);
            }
        }
        EXPECT_FLOAT_EQ(layer->getContentSize().width, right - left);
        EXPECT_FLOAT_EQ(layer->getContentSize().height, top - bottom);
    }
}

// Both layers are built from the same record and both edit and free cells. The record gives up its
// ownership, and the arrays must be distinct; a shared one would be freed twice and would carry
// the edit of one layer over to the other.
TEST_F(TMXLayerTest, TwoLayersOfOneRecordEachFreeTheirOwnCells) {
    TMXMapInfo* info = TMXMapInfo::createWithXML(
        doc::map(2, 1, kTile, kTile,
                 doc::tileset(1, kTile, "tiles.tga", 64) +
                     doc::layer("L", 2, 1, doc::data(doc::Encoding::Xml, {1, 2}, 2))),
        dir.path());
    ASSERT_NE(info, nullptr);
    TMXLayerInfo* record = info->getLayers().at(0);
    TMXLayer* first = TMXLayer::create(info->getTilesets().at(0), record, info);
    TMXLayer* second = TMXLayer::create(info->getTilesets().at(0), record, info);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(record->_ownTiles);
    EXPECT_NE(first->getTiles(), second->getTiles());
    second->setTileGID(3, Vec2(0, 0));
    EXPECT_EQ(first->getTileGIDAt(Vec2(0, 0)), 1u);
}

// --- drawing

class TMXLayerGLTest : public TMXLayerTest {
protected:
    void SetUp() override {
        TMXLayerTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function alone, so
        // control still comes back here. Without this test drawing would start on a fixture that
        // was not set up.
        if (!IsSkipped() && !HasFatalFailure()) {
            startDrawing();
        }
    }
};

TEST_F(TMXLayerGLTest, FlippedTilesDrawFlipped) {
    // Tile 1 (GID 1): top-left q0, top-right q1, bottom-left q2,
    // bottom-right q3. Cells of 16 points; each quarter 8 x 8.
    struct Case {
        uint32_t flags;
        // Which quarter of the tile shows at top-left, top-right,
        // bottom-left, bottom-right of the cell.
        int shown[4];
    };
    // The diagonal swap is applied first and the mirrors after it. Diagonal gives {0, 2, 1, 3};
    // swapping left and right then gives {2, 0, 3, 1}, a quarter turn clockwise. The other order
    // would give {1, 3, 0, 2}, which is the row for diagonal with vertical.
    const Case cases[] = {
        {0, {0, 1, 2, 3}},
        {kTMXTileHorizontalFlag, {1, 0, 3, 2}},
        {kTMXTileVerticalFlag, {2, 3, 0, 1}},
        {kTMXTileHorizontalFlag | kTMXTileVerticalFlag, {3, 2, 1, 0}},
        // Diagonal: mirrored about the main diagonal (x and y swap).
        {kTMXTileDiagonalFlag, {0, 2, 1, 3}},
        {kTMXTileDiagonalFlag | kTMXTileHorizontalFlag, {2, 0, 3, 1}},
        {kTMXTileDiagonalFlag | kTMXTileVerticalFlag, {1, 3, 0, 2}},
        {kTMXTileDiagonalFlag | kTMXTileHorizontalFlag | kTMXTileVerticalFlag, {3, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        renderer->clear();
        TMXLayer* layer = loadLayer(1, 1, {1u | c.flags});
        ASSERT_NE(layer, nullptr);
        render(layer);
        const test::PixelRect pixels = test::PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize);
        // One pixel inside each quarter, in the order of the table. Surface y runs upward, so the
        // two top quarters are the probes with y = 12.
        const int probes[4][2] = {{4, 12}, {12, 12}, {4, 4}, {12, 4}};
        for (int q = 0; q < 4; ++q) {
            EXPECT_TRUE(
                test::isColor(pixels, probes[q][0], probes[q][1], doc::quarterColour(0, c.shown[q]), 2))
                << "quarter " << q;
        }
        EXPECT_TRUE(test::isColor(pixels, 40, 40, Color4B(0, 0, 0, 255)));
        // Asking for the tile's sprite leaves it drawn as it was.
        ASSERT_NE(layer->getTileAt(Vec2(0, 0)), nullptr);
        // The surface is cleared first, so the pixels checked next must come from this second
        // frame, drawn after the sprite took over the quad.
        renderer->clear();
        render(layer);
        EXPECT_TRUE(test::isColor(probes[0][0], probes[0][1], doc::quarterColour(0, c.shown[0]), 2));
        EXPECT_TRUE(test::isColor(probes[3][0], probes[3][1], doc::quarterColour(0, c.shown[3]), 2));
    }
}

// Compares the rendered layer, pixel by pixel, with a picture worked out here from the map layout,
// without calling the layer's own position code. An error in that code therefore cannot hide in
// the expected values.
TEST_F(TMXLayerGLTest, StaggeredMapsFollowTheirAxisAndIndex) {
    // Tiles as large as the grid's cells, each cell its own tile: rows (or
    // columns) half a tile apart overlap by half, so the picture shows
    // where every tile is and which is drawn over which.
    struct Case {
        const char* axis;
        const char* index;
        int width, height;
    };
    const Case cases[] = {{"y", "odd", 3, 4}, {"y", "even", 3, 4}, {"x", "odd", 4, 3}, {"x", "even", 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("axis ") + c.axis + ", index " + c.index);
        const bool axisX = std::string(c.axis) == "x";
        const bool oddShifted = std::string(c.index) == "odd";
        std::vector<uint32_t> gids;
        for (int i = 0; i < c.width * c.height; ++i) {
            gids.push_back(static_cast<uint32_t>(i + 1));
        }
        renderer->clear();
        TMXLayer* layer = loadLayer(c.width, c.height, gids,
                                    std::string(" orientation=\"staggered\" staggeraxis=\"") + c.axis +
                                        "\" staggerindex=\"" + c.index + "\"");
        ASSERT_NE(layer, nullptr);
        render(layer);
        const test::PixelRect drawn = test::PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize);

        // The reference, drawn from the editor's layout: y downward from
        // the map's top, the rows (axis y) or columns (axis x) half a tile
        // apart, and the odd or even ones shifted by half a tile to the
        // right (axis y) or down (axis x). Rows are drawn from the top; in
        // a row of staggered columns, the upper columns come first.
        const auto shifted = [&](int i) { return (i % 2 == 1) == oddShifted; };
        // Along the stagger axis tiles are half a tile apart, so n of them span (n + 1) / 2 tiles;
        // across it the shift adds half a tile. For 3 by 4 cells with axis y that is 56 by 40, and
        // for 4 by 3 with axis x it is 40 by 56, both within the 64-point surface.
        const int mapWidth = axisX ? (c.width + 1) * kTile / 2 : c.width * kTile + kTile / 2;
        const int mapHeight = axisX ? c.height * kTile + kTile / 2 : (c.height + 1) * kTile / 2;
        EXPECT_TRUE(layer->getContentSize().equals(
            Size(static_cast<float>(mapWidth), static_cast<float>(mapHeight))));
        std::vector<Color4B> reference(static_cast<size_t>(kSurfaceSize * kSurfaceSize),
                                       Color4B(0, 0, 0, 255));
        for (int y = 0; y < c.height; ++y) {
            std::vector<int> columns;
            // With axis x the first pass collects the unshifted, upper columns and the second the
            // shifted ones: 0, 2, 1, 3 for index "odd". With axis y the first pass already takes
            // all columns, so the loop must end there or they would be drawn twice.
            for (const bool lowerPass : {false, true}) {
                for (int x = 0; x < c.width; ++x) {
                    if (!axisX || shifted(x) == lowerPass) {
                        columns.push_back(x);
                    }
                }
                if (!axisX) {
                    break;
                }
            }
            for (const int x : columns) {
                const int left = axisX ? x * kTile / 2 : x * kTile + (shifted(y) ? kTile / 2 : 0);
                const int top = axisX ? y * kTile + (shifted(x) ? kTile / 2 : 0) : y * kTile / 2;
                // Turns the downward distance from the map's top into the upward y of the surface.
                // For axis y, row 0 starts at 40 - 0 - 16 = 24 and row 3 at 40 - 24 - 16 = 0.
                const int bottom = mapHeight - top - kTile;
                for (int py = bottom; py < bottom + kTile; ++py) {
                    for (int px = left; px < left + kTile; ++px) {
                        const int quarter =
                            (py - bottom < kTile / 2 ? 2 : 0) + (px - left >= kTile / 2 ? 1 : 0);
                        // Later tiles overwrite earlier ones, as they do on the surface, so the
                        // loops have to run in drawing order. GIDs are the cell number plus one,
                        // which makes the tile's picture index equal to the cell number.
                        reference[static_cast<size_t>(py * kSurfaceSize + px)] =
                            doc::quarterColour(x + y * c.width, quarter);
                    }
                }
            }
        }
        EXPECT_TRUE(test::everyPixel(
            drawn,
            [&](int x, int y) {
                return std::optional<Color4B>(reference[static_cast<size_t>(y * kSurfaceSize + x)]);
            },
            2));
    }
}

TEST_F(TMXLayerGLTest, CullingKeepsEveryVisibleTileOfAStaggeredLayer) {
    const int side = 40;
    std::vector<uint32_t> gids;
    for (int i = 0; i < side * side; ++i) {
        // Stepping by 7 modulo 16 gives side neighbours different tiles, and cells one row apart
        // differ by 40 * 7 % 16 = 8. A tile that is missing or out of place thus changes the
        // picture, which a uniform layer could hide.
        gids.push_back(static_cast<uint32_t>(i * 7 % 16 + 1));
    }
    for (const std::string map :
         {" orientation=\"staggered\" staggeraxis=\"y\" staggerindex=\"odd\"",
          " orientation=\"staggered\" staggeraxis=\"y\" staggerindex=\"even\"",
          " orientation=\"staggered\" staggeraxis=\"x\" staggerindex=\"odd\"",
          " orientation=\"staggered\" staggeraxis=\"x\" staggerindex=\"even\"",
          " orientation=\"hexagonal\" staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"8\""}) {
        SCOPED_TRACE(map);
        TMXLayer* layer = loadLayer(side, side, gids, map);
        ASSERT_NE(layer, nullptr);
        // The middle of the layer on the surface.
        layer->setPosition(Vec2(-layer->getContentSize().width / 2, -layer->getContentSize().height / 2));
        renderer->clear();
        render(layer);
        // The frame without a culling view is the reference, so it must really have submitted all
        // 1600 quads before its pixels are worth comparing with.
        ASSERT_EQ(layer->getDrawnQuadCount(), side * side);
        const test::PixelRect whole = test::PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize);
        renderer->clear();
        renderer->beginPassView(surfaceCullingView());
        render(layer);
        renderer->endPassView();
        EXPECT_GT(layer->getDrawnQuadCount(), 0);
        // Whole rows, of the surface and a margin of two tiles.
        EXPECT_LT(layer->getDrawnQuadCount(), side * side / 2);
        EXPECT_TRUE(test::samePixels(test::PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize), whole));
    }
}

// An image layer has an image element just as a tileset has. The tileset's source must not be
// replaced by it; if it were, the probes would show the plain colour of the picture instead of
// tile quarters.
TEST_F(TMXLayerGLTest, AnImageLayerLeavesTheTilesetPictureAlone) {
    dir.write("picture.tga",
              test::tgaImage32(64, 64, std::vector<Color4B>(64 * 64, Color4B(200, 0, 200, 255))));
    TMXTiledMap* map = load(1, 1, kTile, kTile,
                            "<imagelayer name=\"backdrop\"><image source=\"picture.tga\" width=\"64\" "
                            "height=\"64\"/></imagelayer>" +
                                doc::layer("L", 1, 1, doc::data(doc::Encoding::Csv, {1}, 1)));
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("L");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTileSet()->_sourceImage, dir.path() + "/tiles.tga");
    render(layer);
    const int probes[4][2] = {{4, 12}, {12, 12}, {4, 4}, {12, 4}};
    for (int q = 0; q < 4; ++q) {
        EXPECT_TRUE(test::isColor(probes[q][0], probes[q][1], doc::quarterColour(0, q), 2))
            << "quarter " << q;
    }
}

TEST_F(TMXLayerGLTest, CellsShowTheirTilesAndEditsShowAtTheNextFrame) {
    TMXLayer* layer = loadLayer(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    ASSERT_NE(layer, nullptr);
    layer->setTileGID(16, Vec2(0, 0));
    layer->removeTileAt(Vec2(1, 0));
    render(layer);
    // One of the 16 cells was emptied before the frame, and no draw call may keep its quad. The
    // replaced cell (0, 0) still counts.
    EXPECT_EQ(layer->getDrawnQuadCount(), 15);
    // Row 0 is the top row: y 48..63 on the surface.
    EXPECT_TRUE(test::isColor(4, 60, doc::quarterColour(15, 0), 2));
    EXPECT_TRUE(test::isColor(20, 60, Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(test::isColor(36, 60, doc::quarterColour(2, 0), 2));
    EXPECT_TRUE(test::isColor(60, 4, doc::quarterColour(15, 3), 2));
}

// Quads are stored row by row from the top, so the visible part of an orthogonal layer is one run
// given by a start and a count. The moves below place that run at the start, in the middle and
// nowhere.
TEST_F(TMXLayerGLTest, OnlyVisibleRowsAreSubmitted) {
    const int side = 100;
    TMXLayer* layer = loadLayer(side, side, std::vector<uint32_t>(side * side, 1));
    ASSERT_NE(layer, nullptr);
    renderer->beginPassView(surfaceCullingView());
    // The layer is 1600 points high; its top 4 rows are on the surface
    // once it is moved down by 1600 - 64.
    layer->setPosition(Vec2(0, -(side * kTile - kSurfaceSize)));
    render(layer);
    // Rows are submitted whole, so dividing by the 100 cells of a row gives the number of rows.
    // Four rows fill the surface; up to ten leave room for the margin.
    const int64_t visibleRows = layer->getDrawnQuadCount() / side;
    EXPECT_EQ(layer->getDrawnQuadStart(), 0);
    EXPECT_GE(visibleRows, 4);
    EXPECT_LE(visibleRows, 10);
    EXPECT_TRUE(test::isColor(4, 60, doc::quarterColour(0, 0), 2));
    EXPECT_TRUE(test::isColor(60, 4, doc::quarterColour(0, 3), 2));
    // Scrolled to the middle: a run of rows from there.
    layer->setPosition(Vec2(-200, -800));
    renderer->clear();
    render(layer);
    // The surface now shows layer heights 800 to 864, around rows 46 to 49 from the top, so the
    // run must start well after quad 0.
    EXPECT_GT(layer->getDrawnQuadStart(), 0);
    EXPECT_LE(layer->getDrawnQuadCount(), 10 * side);
    EXPECT_TRUE(test::isColor(4, 4, doc::quarterColour(0, 0), 2) ||
                test::isColor(4, 4, doc::quarterColour(0, 2), 2) ||
                test::isColor(4, 4, doc::quarterColour(0, 1), 2) ||
                test::isColor(4, 4, doc::quarterColour(0, 3), 2));
    // Off the screen: nothing.
    layer->setPosition(Vec2(5000, 0));
    render(layer);
    EXPECT_EQ(layer->getDrawnQuadCount(), 0);
    // Isometric layers cull by the rows that can reach the view.
    TMXLayer* diamond =
        loadLayer(side, side, std::vector<uint32_t>(side * side, 1), " orientation=\"isometric\"");
    ASSERT_NE(diamond, nullptr);
    // Puts the middle of the 1600-point diamond at the middle of the surface: 32 - 800 = -768 on
    // both axes. Rows run diagonally there, so more of them can reach the view, and the limit is
    // looser: under a fifth of the 10000 quads.
    diamond->setPosition(Vec2(-(side * kTile / 2 - 32), -(side * kTile / 2 - 32)));
    render(diamond);
    EXPECT_GT(diamond->getDrawnQuadCount(), 0);
    EXPECT_LT(diamond->getDrawnQuadCount(), side * side / 5);
    renderer->endPassView();
    // Without a culling view everything is drawn.
    render(layer);
    // The layer is still at x = 5000, off the surface. Its full count shows that culling depends
    // on the pass view and not on the surface size.
    EXPECT_EQ(layer->getDrawnQuadCount(), side * side);
}

}  // namespace
}  // namespace lark
