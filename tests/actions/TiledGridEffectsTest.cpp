// The tiled effects: shaking and shattering from a seeded generator, the
// shuffle and turn-off orders a seed fixes, the fading sweeps at their ends,
// depth waves and jumps, and the splits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "lark/actions/TiledGridFadeEffects.h"
#include "lark/actions/TiledGridShakeEffects.h"
#include "lark/actions/TiledGridShuffleEffects.h"
#include "lark/actions/TiledGridSplitEffects.h"
#include "lark/actions/TiledGridWaveEffects.h"
#include "lark/scene/TiledGrid3D.h"
#include "tests/support/GridGLTest.h"

namespace lark {
namespace {

constexpr float kTilePi = 3.1415927f;

// Off means that all four corners sit at the origin. A tile shrunk to a point anywhere else does
// not count.
bool isOff(const TileQuad& q) {
    for (const Vec3& corner : {q.bottomLeft, q.bottomRight, q.topLeft, q.topRight}) {
        if (!(corner == Vec3::ZERO)) {
            return false;
        }
    }
    return true;
}

bool sameQuad(const TileQuad& a, const TileQuad& b) {
    return a.bottomLeft == b.bottomLeft && a.bottomRight == b.bottomRight && a.topLeft == b.topLeft &&
           a.topRight == b.topRight;
}

class TiledGridEffectsTest : public test::GridGLTest {
protected:
    // Every call makes a new node, so `node` and the returned grid belong to the latest action
    // started. The grid is read only after startWithTarget, which is what installs it. The check
    // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    TiledGrid3D* start(GridAction* action) {
        node = makeNodeGrid();
        action->startWithTarget(node);
        auto* grid = dynamic_cast<TiledGrid3D*>(node->getGrid());
        EXPECT_NE(grid, nullptr);
        return grid;
    }
    // The tile as it is now.
    static TileQuad tile(const TiledGrid3D* grid, int i, int j) {
        const int rows = static_cast<int>(grid->getGridSize().height);
        // Tiles are stored column by column, twelve floats each: four corners of three
        // coordinates. With three rows, tile (2, 1) is number 2 x 3 + 1 = 7 and starts at float
        // 84.
        const float* f = &grid->getVertices()[static_cast<size_t>(i * rows + j) * 12u];
        return TileQuad{Vec3(f[0], f[1], f[2]), Vec3(f[3], f[4], f[5]), Vec3(f[6], f[7], f[8]),
                        Vec3(f[9], f[10], f[11])};
    }
    // Which tiles are off, column-major.
    static std::vector<bool> offTiles(const TiledGrid3D* grid) {
        std::vector<bool> off;
        for (int i = 0; i < static_cast<int>(grid->getGridSize().width); ++i) {
            for (int j = 0; j < static_cast<int>(grid->getGridSize().height); ++j) {
                off.push_back(isOff(tile(grid, i, j)));
            }
        }
        return off;
    }

    NodeGrid* node = nullptr;
};

TEST_F(TiledGridEffectsTest, ShakyTilesDrawXsThenYsThenZsPerTile) {
    ShakyTiles3D* shaky = ShakyTiles3D::create(1, Size(2, 2), 3, true);
    TiledGrid3D* grid = start(shaky);
    // Seeded after the start, so that only the draws of the update count. `next` is the number
    // that follows them.
    std::srand(9);
    shaky->update(0.5f);
    const int next = std::rand();

    std::srand(9);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            TileQuad expected = grid->restTileAt(Vec2(i, j));
            // The axis loop is the outer one: a tile takes four x offsets, then four y, then four
            // z. Swapping the loops would hand the same random numbers to other coordinates.
            for (int axis = 0; axis < 3; ++axis) {
                for (Vec3* corner :
                     {&expected.bottomLeft, &expected.bottomRight, &expected.topLeft, &expected.topRight}) {
                    // For a range of 3 the offset is a whole number from -3 to 2: a draw of 11
                    // gives 11 % 6 - 3 = 2.
                    float* value = axis == 0 ? &corner->x : axis == 1 ? &corner->y : &corner->z;
                    *value += static_cast<float>(std::rand() % 6 - 3);
                }
            }
            EXPECT_TRUE(sameQuad(tile(grid, i, j), expected)) << i << ", " << j;
        }
    }
    // The replay used 4 tiles x 3 axes x 4 corners = 48 numbers. Meeting `next` here shows that
    // the update drew exactly as many.
    EXPECT_EQ(std::rand(), next);

    // A range of 0 would make the modulus in the formula above 0, so this case must leave the grid
    // at rest without dividing.
    ShakyTiles3D* still = ShakyTiles3D::create(1, Size(2, 2), 0, true);
    grid = start(still);
    still->update(0.5f);
    EXPECT_EQ(grid->getVertices(), grid->getOriginalVertices());
}

TEST_F(TiledGridEffectsTest, ShatteredTilesBreakOnceAndStaySo) {
    ShatteredTiles3D* shatter = ShatteredTiles3D::create(1, Size(3, 2), 4, false);
    TiledGrid3D* grid = start(shatter);
    std::srand(3);
    shatter->update(0.1f);
    const std::vector<float> broken = grid->getVertices();
    EXPECT_NE(broken, grid->getOriginalVertices());
    // The generator has moved on since the first update, so shattering again, now or after the
    // restart, would almost surely give other offsets.
    shatter->update(0.9f);
    shatter->startWithTarget(node);
    shatter->update(0.2f);
    EXPECT_EQ(grid->getVertices(), broken);
}

TEST_F(TiledGridEffectsTest, ShuffleMovesEveryTileToAnotherPlaceOfTheOrder) {
    ShuffleTiles* shuffle = ShuffleTiles::create(1, Size(4, 3), 25);
    TiledGrid3D* grid = start(shuffle);
    shuffle->update(1.0f);
    std::set<std::pair<float, float>> places;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The delta is counted in tiles, from the tile's own place to its new one. At time 1
            // the whole of it is applied: a tile of column 1 with a width delta of 2 goes from x =
            // 16 to 48.
            const Size delta = shuffle->getDelta(Size(i, j));
            const TileQuad q = tile(grid, i, j);
            // The step is 16 x 64 / 3.
            EXPECT_EQ(q.bottomLeft.x, 16.0f * i + static_cast<float>(static_cast<int>(16.0f * delta.width)));
            // The set drops duplicates, so twelve entries for twelve tiles mean that no two tiles
            // share a place.
            places.insert({i + delta.width, j + delta.height});
        }
    }
    EXPECT_EQ(places.size(), 12u) << "every place taken once";
    // Pairs sort by their first member, so the two ends of the set give the lowest and highest
    // column used.
    EXPECT_EQ(places.begin()->first, 0.0f);
    EXPECT_EQ(places.rbegin()->first, 3.0f);

    // The same seed, the same order.
    ShuffleTiles* again = ShuffleTiles::create(1, Size(4, 3), 25);
    // No update is run before the deltas are read, because the order is already settled by the
    // start.
    start(again);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_TRUE(again->getDelta(Size(i, j)).equals(shuffle->getDelta(Size(i, j))));
        }
    }

    // A single tile can only be shuffled onto its own place, so it stays at rest.
    ShuffleTiles* single = ShuffleTiles::create(1, Size(1, 1), 4);
    grid = start(single);
    single->update(1.0f);
    EXPECT_EQ(grid->getVertices(), grid->getOriginalVertices());
    EXPECT_TRUE(single->getDelta(Size(5, 5)).equals(Size::ZERO)) << "outside the order";
}

TEST_F(TiledGridEffectsTest, TurnOffTilesOrderComesFromTheSeed) {
    TurnOffTiles* first = TurnOffTiles::create(1, Size(4, 3));
    TiledGrid3D* grid = start(first);
    first->update(0.5f);
    const std::vector<bool> off = offTiles(grid);
    // Half of the twelve tiles at half time.
    EXPECT_EQ(std::count(off.begin(), off.end(), true), 6);

    TurnOffTiles* second = TurnOffTiles::create(1, Size(4, 3), 0);
    grid = start(second);
    second->update(0.5f);
    // The default seed and an explicit 0 must pick the same six tiles, not just the same number.
    EXPECT_EQ(offTiles(grid), off);
    second->update(1.0f);
    const std::vector<bool> allOff = offTiles(grid);
    EXPECT_EQ(std::count(allOff.begin(), allOff.end(), false), 0);
    // Going back in time turns tiles on again, so the effect may not assume that time only grows.
    second->update(0.0f);
    EXPECT_EQ(grid->getVertices(), grid->getOriginalVertices());

    // Seed 0 reseeds and draws twelve numbers; 0xFFFFFFFF draws them from
    // wherever the generator stands.
    for (uint32_t seed : {0u, 0xFFFFFFFFu}) {
        // The start either replaces this seed with 0 or goes on from 77. `after` is then the
        // thirteenth number of that stream, which the replay below must reach too.
        std::srand(77);
        start(TurnOffTiles::create(1, Size(4, 3), seed));
        const int after = std::rand();
        std::srand(seed == 0u ? 0u : 77u);
        for (int k = 0; k < 12; ++k) {
            std::rand();
        }
        EXPECT_EQ(std::rand(), after) << seed;
    }
}

TEST_F(TiledGridEffectsTest, FadeOutSweepsAtTheirEnds) {
    FadeOutTRTiles* tr = FadeOutTRTiles::create(1, Size(4, 4));
    TiledGrid3D* grid = start(tr);
    tr->update(0.0f);
    EXPECT_EQ(grid->getVertices(), grid->getOriginalVertices());
    tr->update(1.0f);
    EXPECT_TRUE(isOff(tile(grid, 0, 0)));
    // Shrunk towards its centre by step / 2 x (1 - ((i + j) / 8)^6).
    const float d = std::pow(1.0f / 8.0f, 6.0f);
    // Tile (1, 0) has i + j = 1, so d is tiny and its left edge lands almost on the tile's centre,
    // x = 24.
    EXPECT_FLOAT_EQ(tile(grid, 1, 0).bottomLeft.x, 16 + 8 * (1 - d));
    // Here i + j = 6: (6 / 8)^6 is about 0.178, the inset about 6.58, and the top edge comes down
    // from 64 to about 57.42.
    EXPECT_FLOAT_EQ(tile(grid, 3, 3).topRight.y, 64 - 8 * (1 - std::pow(6.0f / 8.0f, 6.0f)));
    // Taking away the rest position leaves the inset: almost 8 for i + j = 1, about 7.98 for i + j
    // = 3.
    EXPECT_GT(tile(grid, 1, 0).bottomLeft.x - 16, tile(grid, 2, 1).bottomLeft.x - 32)
        << "nearer shrinks more";

    FadeOutDownTiles* down = FadeOutDownTiles::create(1, Size(4, 4));
    grid = start(down);
    down->update(1.0f);
    for (bool off : offTiles(grid)) {
        EXPECT_TRUE(off);
    }
    down->update(0.0f);
    EXPECT_TRUE(sameQuad(tile(grid, 2, 0), grid->restTileAt(Vec2(2, 0))));

    FadeOutUpTiles* up = FadeOutUpTiles::create(1, Size(4, 4));
    grid = start(up);
    up->update(0.5f);
    EXPECT_TRUE(isOff(tile(grid, 0, 0)));
    // Row 1 at n = 2: d = (1 / 2)^6, shrunk vertically only.
    const float s = (1 - std::pow(0.5f, 6.0f)) * 8;
    // s is (1 - 1 / 64) x 8 = 7.875, so the tile is left as a sliver from y = 23.875 to 24.125 at
    // its full width.
    EXPECT_FLOAT_EQ(tile(grid, 0, 1).bottomLeft.y, 16 + s);
    EXPECT_FLOAT_EQ(tile(grid, 0, 1).topLeft.y, 32 - s);
    EXPECT_EQ(tile(grid, 0, 1).bottomLeft.x, 0.0f);

    FadeOutBLTiles* bl = FadeOutBLTiles::create(1, Size(4, 4));
    grid = start(bl);
    bl->update(0.0f);
    EXPECT_EQ(grid->getVertices(), grid->getOriginalVertices());
    bl->update(1.0f);
    // This sweep starts from the corner opposite to the first one's, so (3, 3) goes off while (0,
    // 0) is still partly there.
    EXPECT_TRUE(isOff(tile(grid, 3, 3)));
    EXPECT_FALSE(isOff(tile(grid, 0, 0)));
}

TEST_F(TiledGridEffectsTest, WavesAndJumpsLiftWholeTiles) {
    WavesTiles3D* waves = WavesTiles3D::create(1, Size(4, 4), 1, 10);
    TiledGrid3D* grid = start(waves);
    waves->update(0.0f);
    const TileQuad q = tile(grid, 2, 1);
    // At time 0 the phase comes from the position alone. Tile (2, 1) rests with its bottom left
    // corner at (32, 16), giving sin(0.48) x 10, about 4.62, for all four corners.
    const float z = std::sin((16.0f + 32.0f) * 0.01f) * 10;
    for (const Vec3& corner : {q.bottomLeft, q.bottomRight, q.topLeft, q.topRight}) {
        EXPECT_NEAR(corner.z, z, 1e-5f);
    }
    EXPECT_EQ(q.topRight.x, 48.0f);

    JumpTiles3D* jumps = JumpTiles3D::create(1, Size(4, 4), 1, 10);
    grid = start(jumps);
    jumps->update(0.25f);
    // Tiles (0, 0) and (1, 0) move half a period apart: at a quarter of the time one is at 10 x
    // sin(pi / 2) = 10 and the other at 10 x sin(3 pi / 2) = -10.
    EXPECT_NEAR(tile(grid, 0, 0).topLeft.z, 10 * std::sin(0.25f * kTilePi * 2), 1e-5f);
    EXPECT_NEAR(tile(grid, 1, 0).topLeft.z, 10 * std::sin((0.5f + 1) * kTilePi), 1e-5f);
    EXPECT_NEAR(tile(grid, 1, 0).topLeft.z, -tile(grid, 0, 0).topLeft.z, 1e-5f);
}

TEST_F(TiledGridEffectsTest, SplitsSlideStripsByTheWindowInPixels) {
    SplitCols* cols = SplitCols::create(1, 3);
    TiledGrid3D* grid = start(cols);
    cols->update(1.0f);
    // Columns alternate, each moving by the window's 64 pixels: column 0 goes down, column 1 up
    // and column 2 down again, which brings its top from 64 to 0.
    EXPECT_EQ(tile(grid, 0, 0).bottomLeft.y, -64.0f);
    EXPECT_EQ(tile(grid, 1, 0).bottomLeft.y, 64.0f);
    EXPECT_EQ(tile(grid, 2, 0).topRight.y, 0.0f);

    SplitRows* rows = SplitRows::create(1, 2);
    grid = start(rows);
    rows->update(1.0f);
    EXPECT_EQ(tile(grid, 0, 0).bottomLeft.x, -64.0f);
    // Row 1 goes right while row 0 goes left, so its right edge moves from 64 to 128.
    EXPECT_EQ(tile(grid, 0, 1).topRight.x, 128.0f);
    EXPECT_TRUE(rows->getGridSize().equals(Size(1, 2)));
}

}  // namespace
}  // namespace lark
