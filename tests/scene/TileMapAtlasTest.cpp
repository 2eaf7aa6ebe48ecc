// TileMapAtlas: maps written as TGA files by the test, the quads they make,
// tile lookups and changes, hostile map files, and a map drawn on the
// headless GL context and read back.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lark/platform/TGAParser.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/TileMapAtlas.h"
#include "tests/scene/AtlasGLTest.h"
#include "tests/scene/TgaBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::kSurfaceSize;
using test::LogCapture;
using test::tgaHeader;
using test::tgaMapOfTiles;

// Checks TileMapAtlas from three sides: the quads it builds, the messages it logs and the pixels
// it draws. The sheet and the maps are built in memory, written to a temporary directory and
// loaded through initWithTileFile, so the file reader is exercised along with the node. SetUp
// writes the sheet, load writes a map and returns a node or null, and the tests then compare the
// quads in the node's atlas with positions and texture ranges worked out by hand. The GL fixture
// at the end adds drawing on top of the same set-up and reads colours back from the surface.
constexpr int kTileSize = 16;
// One tile spans 16 / 64 = 0.25 of the sheet both ways, which is why the expected texture
// coordinates below are multiples of 0.25.
constexpr int kSheet = 64;  // 4 x 4 tiles

// The colour of tile k of the sheet; tile 0 is the sheet's bottom-left
// corner in texture memory (texture coordinate (0, 0)).
Color4B tileColour(int k) {
    // Holds for k from 0 to 15, where k * 16 stays within a byte (15 * 16 = 240). Tile 5 gives
    // (80, 175, 255, 255). Blue flips between neighbours in a row, so sampling the wrong column
    // shows clearly.
    return Color4B(static_cast<uint8_t>(k * 16), static_cast<uint8_t>(255 - k * 16),
                   static_cast<uint8_t>((k % 2) * 255), 255);
}

// Both divisions are integer divisions that turn a pixel into its tile: pixel (20, 40) is column
// 1, row 2, so tile 2 * 4 + 1 = 9.
std::string tileSheet() {
    std::vector<Color4B> pixels;
    for (int y = 0; y < kSheet; ++y) {
        for (int x = 0; x < kSheet; ++x) {
            pixels.push_back(tileColour(y / kTileSize * (kSheet / kTileSize) + x / kTileSize));
        }
    }
    return test::tgaImage32(kSheet, kSheet, pixels);
}

// Owns a map record for the length of a test.
TGAImage* parsedMap(const std::string& bytes) {
    // The length goes along with the pointer because the bytes contain zeros, so no terminator
    // could mark their end.
    return loadTGAFromBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Reads the node's quads.
class ProbeTileMapAtlas : public TileMapAtlas {
public:
    using TileMapAtlas::_itemsToRender;
};

struct TexCoords {
    float left, right, top, bottom;
};

::testing::AssertionResult quadIs(const V3F_C4B_T2F_Quad& quad, const Vec2& bottomLeft,
                                  const TexCoords& tex) {
    // A cell's quad must be exactly one tile square at z 0. The two remaining corners take x from
    // one of these corners and y from the other.
    const Vec3 bl(bottomLeft.x, bottomLeft.y, 0);
    const Vec3 tr(bottomLeft.x + kTileSize, bottomLeft.y + kTileSize, 0);
    const bool placed = quad.bl.vertices == bl && quad.tr.vertices == tr &&
                        quad.tl.vertices == Vec3(bl.x, tr.y, 0) && quad.br.vertices == Vec3(tr.x, bl.y, 0);
    // Texture coordinates get a small tolerance so that rounding in their calculation does not
    // fail a test.
    auto same = [](float a, float b) { return std::abs(a - b) < 1e-6f; };
    // Each corner is checked for its own pair of u and v, so a mirrored or rotated tile fails even
    // though it covers the same part of the sheet.
    const bool textured = same(quad.tl.texCoords.u, tex.left) && same(quad.tl.texCoords.v, tex.top) &&
                          same(quad.tr.texCoords.u, tex.right) && same(quad.tr.texCoords.v, tex.top) &&
                          same(quad.bl.texCoords.u, tex.left) && same(quad.bl.texCoords.v, tex.bottom) &&
                          same(quad.br.texCoords.u, tex.right) && same(quad.br.texCoords.v, tex.bottom);
    if (placed && textured) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "quad from (" << quad.bl.vertices.x << ", " << quad.bl.vertices.y << ") to ("
           << quad.tr.vertices.x << ", " << quad.tr.vertices.y << "), texture (" << quad.tl.texCoords.u
           << ", " << quad.tr.texCoords.u << ") x (" << quad.tl.texCoords.v << ", " << quad.bl.texCoords.v
           << ")";
}

class TileMapAtlasTest : public test::AtlasGLTest {
protected:
    void SetUp() override {
        test::AtlasGLTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this test the set-up would carry on here regardless.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(dir.ok());
        sheetPath = dir.write("tiles.tga", tileSheet());
    }

    // Returns null when the node refuses the map. Each call writes to the same file name, so a
    // test that loads several maps uses them one after the other.
    ProbeTileMapAtlas* load(const std::string& mapBytes) {
        const std::string mapPath = dir.write("map.tga", mapBytes);
        auto* node = new ProbeTileMapAtlas();
        // The node is not in the autorelease pool yet, so a refused one has to give up the
        // reference from new by hand.
        if (!node->initWithTileFile(sheetPath, mapPath, kTileSize, kTileSize)) {
            node->release();
            return nullptr;
        }
        // From here the pool holds the reference, and the tests use the node without releasing it.
        node->autorelease();
        return node;
    }

    // Red bytes 0, 5, 9, 0 at cells (0,0), (1,0), (0,1), (1,1).
    ProbeTileMapAtlas* loadTwoByTwo() { return load(tgaMapOfTiles(2, 2, {0, 5, 9, 0})); }

    test::TempDir dir{"lark-tilemap"};
    std::string sheetPath;
};

// Quads are numbered with x in the outer loop and y in the inner one: (0,0) is empty, (0,1) holds
// 9, (1,0) holds 5 and (1,1) is empty. So tile 9 is quad 0 and tile 5 quad 1; numbering row by row
// would swap them.
TEST_F(TileMapAtlasTest, QuadsAreNumberedColumnByColumn) {
    ProbeTileMapAtlas* node = loadTwoByTwo();
    ASSERT_NE(node, nullptr);
    // Two of the four cells have red 0, which means no tile and takes no quad.
    EXPECT_EQ(node->_itemsToRender, 2);
    EXPECT_EQ(node->getQuadsToDraw(), 2);
    TextureAtlas* atlas = node->getTextureAtlas();
    ASSERT_EQ(atlas->getTotalQuads(), 2);
    // Red 9 on a sheet of 4 tiles a row: column 1, row 2.
    EXPECT_TRUE(quadIs(atlas->getQuads()[0], Vec2(0, kTileSize), {0.25f, 0.5f, 0.5f, 0.75f}));
    // Red 5: column 1, row 1.
    EXPECT_TRUE(quadIs(atlas->getQuads()[1], Vec2(kTileSize, 0), {0.25f, 0.5f, 0.25f, 0.5f}));
    EXPECT_EQ(atlas->getQuads()[0].tl.colors, Color4B(255, 255, 255, 255));
    // The size covers the whole grid, empty cells included: 2 * 16 = 32 both ways.
    EXPECT_TRUE(node->getContentSize().equals(Size(2 * kTileSize, 2 * kTileSize)));
}

TEST_F(TileMapAtlasTest, QuadsTakeTheDisplayedColourAndOpacity) {
    ProbeTileMapAtlas* node = loadTwoByTwo();
    ASSERT_NE(node, nullptr);
    // The sheet has straight alpha: the colour is not premultiplied.
    EXPECT_FALSE(node->isOpacityModifyRGB());
    // With straight alpha the corners keep 10, 20, 30 beside opacity 77. Premultiplied they would
    // be about 3, 6, 9.
    node->setColor(Color3B(10, 20, 30));
    node->setOpacity(77);
    node->updateAtlasValues();
    const V3F_C4B_T2F_Quad& quad = node->getTextureAtlas()->getQuads()[1];
    for (const V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        EXPECT_EQ(corner->colors, Color4B(10, 20, 30, 77));
    }
}

// A lookup returns all three bytes of a cell, even where red is 0 and there is no tile to draw, as
// in cell (0,0) here.
TEST_F(TileMapAtlasTest, TileLookups) {
    ProbeTileMapAtlas* node =
        load(test::tgaMap(2, 2, {Color3B(0, 1, 2), Color3B(5, 6, 7), Color3B(9, 10, 11), Color3B(0, 0, 0)}));
    ASSERT_NE(node, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Refused positions return black, which a real cell may hold as well, so the flag says whether
    // a message must be logged too.
    struct Case {
        Vec2 position;
        Color3B tile;
        bool outside;
    };
    // Fractions are cut off, so 1.9 is cell 1. By the same cut -0.5 would become cell 0, so it has
    // to be refused by its sign. 1e30 does not fit an int, and NaN compares false with everything,
    // so a check written as "too small or too large" would let it through. In the last case 1.5 +
    // 1.9 * 2 = 5.3 lies beyond the last index, 3.
    const Case cases[] = {
        {Vec2(0, 0), Color3B(0, 1, 2), false},
        {Vec2(1, 0), Color3B(5, 6, 7), false},
        {Vec2(0, 1), Color3B(9, 10, 11), false},
        {Vec2(1.9f, 0.0f), Color3B(5, 6, 7), false},
        {Vec2(-1, 0), Color3B::BLACK, true},
        {Vec2(-0.5f, 0), Color3B::BLACK, true},
        {Vec2(2, 0), Color3B::BLACK, true},
        {Vec2(0, 2), Color3B::BLACK, true},
        {Vec2(1e30f, 1e30f), Color3B::BLACK, true},
        {Vec2(nan, 0), Color3B::BLACK, true},
        // Inside both ways, but the sum runs past the last cell.
        {Vec2(1.5f, 1.9f), Color3B::BLACK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y);
        // A new capture for each case keeps one case's message from counting for the next.
        LogCapture log;
        EXPECT_EQ(node->getTileAt(c.position), c.tile);
        // Works both ways: positions outside must log, and positions inside must not.
        EXPECT_EQ(log.contains("TileMapAtlas::getTileAt: ("), c.outside) << log.last();
    }
}

TEST_F(TileMapAtlasTest, SetTileReTexturesOnlyCellsWithATile) {
    ProbeTileMapAtlas* node = loadTwoByTwo();
    ASSERT_NE(node, nullptr);
    V3F_C4B_T2F_Quad* quads = node->getTextureAtlas()->getQuads();
    // A copy, not a reference, so that the comparisons below can tell whether quad 0 was written
    // to.
    const V3F_C4B_T2F_Quad first = quads[0];

    // Only red picks the tile: 2 is column 2, row 0 of the sheet. Green and blue are merely stored
    // in the cell and come back from getTileAt.
    node->setTile(Color3B(2, 7, 9), Vec2(1, 0));
    EXPECT_EQ(node->getTileAt(Vec2(1, 0)), Color3B(2, 7, 9));
    EXPECT_TRUE(quadIs(quads[1], Vec2(kTileSize, 0), {0.5f, 0.75f, 0.0f, 0.25f}));
    EXPECT_EQ(std::memcmp(&quads[0], &first, sizeof first), 0);
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 2);

    // A cell without a tile stays without one.
    node->setTile(Color3B(3, 3, 3), Vec2(0, 0));
    EXPECT_EQ(node->getTileAt(Vec2(0, 0)), Color3B(0, 0, 0));
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 2);

    LogCapture log;
    // The map has columns 0 and 1 only. As a plain index this cell would be 2 + 1 * 2 = 4, one
    // past the last cell.
    node->setTile(Color3B(3, 3, 3), Vec2(2, 1));
    EXPECT_TRUE(log.contains("TileMapAtlas::setTile: (2, 1) lies outside the 2 x 2 tile map"));
    EXPECT_EQ(std::memcmp(&quads[0], &first, sizeof first), 0);
}

TEST_F(TileMapAtlasTest, ReleasedMapCanNoLongerBeReadOrSet) {
    ProbeTileMapAtlas* node = loadTwoByTwo();
    ASSERT_NE(node, nullptr);
    node->releaseMap();
    EXPECT_EQ(node->getTGAInfo(), nullptr);
    LogCapture log;
    EXPECT_EQ(node->getTileAt(Vec2(1, 0)), Color3B::BLACK);
    node->setTile(Color3B(1, 1, 1), Vec2(1, 0));
    node->updateAtlasValues();
    // One message each from getTileAt, setTile and updateAtlasValues.
    EXPECT_EQ(log.count(), 3u);
    EXPECT_TRUE(log.contains("TileMapAtlas::setTile: there is no tile map"));
    // The quads already made stay.
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(TileMapAtlasTest, SwappedMapNeverDrawsOverAnotherCellsQuad) {
    ProbeTileMapAtlas* node = loadTwoByTwo();
    ASSERT_NE(node, nullptr);
    V3F_C4B_T2F_Quad* quads = node->getTextureAtlas()->getQuads();
    // Quad 0 belongs to cell (0,1). It is kept to show that setting a cell without a quad does not
    // fall back on number 0.
    const V3F_C4B_T2F_Quad first = quads[0];

    // Cell (0,0) has a tile now, but no quad was numbered for it.
    node->setTGAInfo(parsedMap(tgaMapOfTiles(2, 2, {3, 5, 9, 0})));
    LogCapture log;
    // The map takes the new colour even though no quad can show it yet; the two checks that follow
    // hold map and quads apart.
    node->setTile(Color3B(1, 0, 0), Vec2(0, 0));
    EXPECT_TRUE(log.contains("TileMapAtlas::setTile: cell (0, 0) has no quad"));
    EXPECT_EQ(node->getTileAt(Vec2(0, 0)), Color3B(1, 0, 0));
    EXPECT_EQ(std::memcmp(&quads[0], &first, sizeof first), 0);

    // Numbering afresh draws as many tiles as the node was made for.
    node->updateAtlasValues();
    // The new map has three tiles and the node two quads. Column by column come 1 at (0,0), 9 at
    // (0,1) and 5 at (1,0), so the last gets no quad.
    EXPECT_TRUE(quadIs(quads[0], Vec2(0, 0), {0.25f, 0.5f, 0.0f, 0.25f}));
    EXPECT_TRUE(quadIs(quads[1], Vec2(0, kTileSize), {0.25f, 0.5f, 0.5f, 0.75f}));
}

TEST_F(TileMapAtlasTest, ReplacedSmallerAtlasGrowsBack) {
    ProbeTileMapAtlas* node = loadTwoByTwo();
    ASSERT_NE(node, nullptr);
    auto* small = new TextureAtlas();
    // The replacement has room for one quad while the map needs two, so updateAtlasValues has to
    // enlarge it before it writes.
    ASSERT_TRUE(small->initWithTexture(node->getTexture(), 1));
    node->setTextureAtlas(small);
    // Gives up the reference from new; the node's own reference keeps the atlas alive.
    small->release();
    node->updateAtlasValues();
    TextureAtlas* atlas = node->getTextureAtlas();
    EXPECT_EQ(atlas->getCapacity(), 2);
    ASSERT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_TRUE(quadIs(atlas->getQuads()[1], Vec2(kTileSize, 0), {0.25f, 0.5f, 0.25f, 0.5f}));
}

TEST_F(TileMapAtlasTest, HostileMapsAreRefused) {
    // Enough data for four 24-bit cells, far less than the large sizes below claim.
    const std::string twelveBytes(12, '\x07');
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    // The huge sizes aim at arithmetic: 65535 * 65535 = 4294836225 still fits 32 bits, but three
    // bytes per cell make 12884508675, which does not. The run that ends early covers 4 of 16
    // cells. The 32-bit and grey files carry all the data they promise (2 * 4 and 4 * 1 bytes), so
    // only their depth can be the reason for refusal.
    const Case cases[] = {
        {"empty file", "", "cannot read the map"},
        {"half a header", tgaHeader(2, 2, 2, 24).substr(0, 9), "the tile map could not be read"},
        {"sizes larger than the data", tgaHeader(2, 100, 100, 24) + twelveBytes, "could not be read"},
        {"zero width", tgaHeader(2, 0, 4, 24) + twelveBytes, "could not be read"},
        {"zero height", tgaHeader(2, 4, 0, 24) + twelveBytes, "could not be read"},
        {"huge plain", tgaHeader(2, 65535, 65535, 24) + twelveBytes, "could not be read"},
        // One run-length packet claims 128 pixels of a 65535 x 65535 map.
        {"huge run-length", tgaHeader(10, 65535, 65535, 24) + std::string("\xFF\x01\x01\x01", 4),
         "could not be read"},
        {"run-length ending early", tgaHeader(10, 4, 4, 24) + std::string("\x83\x01\x02\x03", 4),
         "could not be read"},
        {"colour-mapped", tgaHeader(1, 2, 2, 8) + twelveBytes, "could not be read"},
        {"32 bits per cell", tgaHeader(2, 2, 1, 32) + std::string(8, '\x01'), "32 bits per pixel is refused"},
        {"8-bit grey", tgaHeader(3, 4, 1, 8) + std::string(4, '\x01'), "8 bits per pixel is refused"},
        {"more tiles than an atlas holds", tgaMapOfTiles(129, 128, std::vector<uint8_t>(129 * 128, 1)),
         "has 16512 tiles; an atlas holds at most 16384"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_EQ(load(c.bytes), nullptr);
        // Asks for the function's prefix as well as the reason, so a null for some other cause
        // does not pass.
        EXPECT_TRUE(log.contains(std::string("TileMapAtlas::initWithTileFile: ")) && log.contains(c.logged))
            << log.last();
    }
    LogCapture log;
    // Goes through create because load would first write the map that has to be missing.
    EXPECT_EQ(TileMapAtlas::create(sheetPath, dir / "missing.tga", kTileSize, kTileSize), nullptr);
    EXPECT_TRUE(log.contains("TileMapAtlas::initWithTileFile: cannot read the map"));
}

TEST_F(TileMapAtlasTest, UnusableTileSheetsAreRefused) {
    // The map is a good one, so each refusal below comes from the sheet or the tile size.
    const std::string map = tgaMapOfTiles(2, 2, {0, 5, 9, 0});
    const std::string mapPath = dir.write("map.tga", map);
    LogCapture log;
    // A tile 128 wide on a sheet 64 wide gives 64 / 128 = 0 tiles a row.
    EXPECT_EQ(TileMapAtlas::create(sheetPath, mapPath, 2 * kSheet, kTileSize), nullptr);
    EXPECT_TRUE(log.contains("no whole 128 x 16 tile fits the tile sheet"));
    EXPECT_EQ(TileMapAtlas::create(sheetPath, mapPath, 0, kTileSize), nullptr);
    EXPECT_EQ(TileMapAtlas::create(dir / "no-sheet.tga", mapPath, kTileSize, kTileSize), nullptr);
    EXPECT_TRUE(log.contains("AtlasNode::initWithTileFile: no texture from"));
}

// An empty map is accepted, not refused: the node exists with its full size of 48 x 16 and no
// quads.
TEST_F(TileMapAtlasTest, MapWithoutTilesDrawsNothing) {
    ProbeTileMapAtlas* node = load(tgaMapOfTiles(3, 1, {0, 0, 0}));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getQuadsToDraw(), 0);
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(node->getContentSize().equals(Size(3 * kTileSize, kTileSize)));
}

// --- drawing

class TileMapAtlasGLTest : public TileMapAtlasTest {
protected:
    void SetUp() override {
        TileMapAtlasTest::SetUp();
        // The base SetUp may have stopped before the sheet was written, so the same test is needed
        // again before drawing starts.
        if (!IsSkipped() && !HasFatalFailure()) {
            startDrawing();
        }
    }
};

TEST_F(TileMapAtlasGLTest, EveryCellShowsItsTile) {
    // 4 x 4 cells of 16 points fill the surface; bottom row first.
    const std::vector<uint8_t> tiles = {1, 2, 0, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 0, 15};
    ProbeTileMapAtlas* node = load(tgaMapOfTiles(4, 4, tiles));
    ASSERT_NE(node, nullptr);
    render(node);
    // All twelve tiles come from one texture and must go out in a single draw.
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    const test::PixelRect pixels = test::PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint8_t tile = tiles[static_cast<size_t>(y * 4 + x)];
            // An empty cell has no quad, so the black background shows through.
            const Color4B expected = tile == 0 ? Color4B(0, 0, 0, 255) : tileColour(tile);
            // Away from the edges, where filtering mixes neighbours.
            EXPECT_TRUE(test::isColor(pixels, x * kTileSize + kTileSize / 2, y * kTileSize + kTileSize / 2,
                                      expected, 2))
                << "cell " << x << ", " << y;
        }
    }
}

TEST_F(TileMapAtlasGLTest, ChangedTileIsDrawnAtTheNextFrame) {
    ProbeTileMapAtlas* node = load(tgaMapOfTiles(2, 1, {1, 2}));
    ASSERT_NE(node, nullptr);
    // Changed before the frame and without a call to updateAtlasValues, so setTile itself must see
    // to it that the new quad is drawn.
    node->setTile(Color3B(12, 0, 0), Vec2(1, 0));
    render(node);
    EXPECT_TRUE(test::isColor(kTileSize + kTileSize / 2, kTileSize / 2, tileColour(12), 2));
    EXPECT_TRUE(test::isColor(kTileSize / 2, kTileSize / 2, tileColour(1), 2));
}

}  // namespace
}  // namespace lark
