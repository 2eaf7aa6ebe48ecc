// The Grid3D effects at chosen times, against the effect's own formula
// written out here: waves start in phase with the vertex position, the
// liquid's border stays, ripples and lenses end at their radius, a lens is
// computed again only when it moves, the flips mirror the node, and the
// shaking draws its numbers from a seeded generator in a fixed order.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "lark/actions/Grid3DFlipEffects.h"
#include "lark/actions/Grid3DLensEffects.h"
#include "lark/actions/Grid3DWaveEffects.h"
#include "lark/actions/GridInstantActions.h"
#include "lark/actions/Shaky3D.h"
#include "lark/scene/Grid3D.h"
#include "tests/support/GridGLTest.h"

namespace lark {
namespace {

constexpr float kGridPi = 3.1415927f;

class Grid3DEffectsTest : public test::GridGLTest {
protected:
    // Starts the effect on a fresh node grid over the window and returns
    // its grid (step 16 for a 4 x 4 grid).
    Grid3D* start(GridAction* action) {
        // A new node for each start, so that an effect never inherits the grid of the one before
        // it.
        node = makeNodeGrid();
        action->startWithTarget(node);
        auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
        // EXPECT and not ASSERT, because an ASSERT can't be used in a function that returns a
        // value. A null grid is therefore reported here but still returned.
        EXPECT_NE(grid, nullptr);
        return grid;
    }
    // Vertices lie column by column, three floats each, with one more vertex than cells in a
    // column. In a 4 x 4 grid vertex (1, 2) is element 1 * 5 + 2 = 7 and starts at float 21.
    static Vec3 at(const Grid3D* grid, int i, int j) {
        const int rows = static_cast<int>(grid->getGridSize().height);
        const float* v = &grid->getVertices()[static_cast<size_t>(i * (rows + 1) + j) * 3u];
        return Vec3(v[0], v[1], v[2]);
    }

    NodeGrid* node = nullptr;
};

TEST_F(Grid3DEffectsTest, Waves3DStartsInPhaseWithThePosition) {
    Waves3D* waves = Waves3D::create(1, Size(4, 4), 2, 10);
    Grid3D* grid = start(waves);
    for (float t : {0.0f, 1.0f}) {
        waves->update(t);
        for (int i = 0; i <= 4; ++i) {
            for (int j = 0; j <= 4; ++j) {
                const float x = 16.0f * i;
                const float y = 16.0f * j;
                // Whole waves at t = 1 come back to the phase of t = 0.
                EXPECT_NEAR(at(grid, i, j).z, std::sin((x + y) * 0.01f) * 10.0f, 1e-4f);
                EXPECT_EQ(at(grid, i, j).x, x);
            }
        }
    }
    // The rate scales the amplitude from 10 to 5. With two waves, t = 0.125 is a phase of pi / 2,
    // and x = 16 adds 0.16, so z is about 4.94.
    waves->setAmplitudeRate(0.5f);
    waves->update(0.125f);
    EXPECT_NEAR(at(grid, 1, 0).z, std::sin(0.125f * kGridPi * 2 * 2 + 0.16f) * 5.0f, 1e-5f);
}

TEST_F(Grid3DEffectsTest, LiquidKeepsTheBorder) {
    Liquid* liquid = Liquid::create(1, Size(4, 4), 1, 6);
    Grid3D* grid = start(liquid);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        liquid->update(t);
        for (int i = 0; i <= 4; ++i) {
            for (int j = 0; j <= 4; ++j) {
                const Vec3 v = at(grid, i, j);
                // The outermost vertices must not move at any time. In a 4 x 4 grid that leaves
                // the nine inner ones to be displaced.
                const bool border = i == 0 || j == 0 || i == 4 || j == 4;
                const float phase = t * kGridPi * 1 * 2;
                // Each coordinate is displaced by a wave of its own value, x by x and y by y,
                // unlike the waves that cross the axes.
                const float x = 16.0f * i + (border ? 0.0f : std::sin(16.0f * i * 0.01f + phase) * 6.0f);
                const float y = 16.0f * j + (border ? 0.0f : std::sin(16.0f * j * 0.01f + phase) * 6.0f);
                EXPECT_NEAR(v.x, x, 1e-4f);
                EXPECT_NEAR(v.y, y, 1e-4f);
            }
        }
    }
}

TEST_F(Grid3DEffectsTest, RippleEndsAtItsRadius) {
    Ripple3D* ripple = Ripple3D::create(1, Size(4, 4), Vec2(32, 32), 32, 1, 20);
    Grid3D* grid = start(ripple);
    ripple->update(0.25f);
    // Vertex (0, 2) is at (0, 32), exactly 32 from the centre, and (0, 0) is about 45 away. Both
    // are compared exactly, since vertices from the radius outwards must not be touched at all.
    EXPECT_EQ(at(grid, 0, 2).z, 0.0f) << "at the radius";
    EXPECT_EQ(at(grid, 0, 0).z, 0.0f) << "outside";
    // (16, 32): 16 from the centre, r = 16, rate (16 / 32)^2.
    EXPECT_NEAR(at(grid, 1, 2).z, std::sin(16 * 0.1f + 0.25f * kGridPi * 2) * 20 * 0.25f, 1e-4f);
    // The centre: r = radius, rate 1.
    EXPECT_NEAR(at(grid, 2, 2).z, std::sin(32 * 0.1f + 0.25f * kGridPi * 2) * 20, 1e-4f);
}

TEST_F(Grid3DEffectsTest, WavesMoveAlongTheChosenAxes) {
    Waves* vertical = Waves::create(1, Size(4, 4), 1, 8, false, true);
    Grid3D* grid = start(vertical);
    vertical->update(0.0f);
    EXPECT_NEAR(at(grid, 1, 2).x, 16 + std::sin(0.32f) * 8, 1e-4f);
    EXPECT_EQ(at(grid, 1, 2).y, 32.0f);

    Waves* both = Waves::create(1, Size(4, 4), 1, 8, true, true);
    grid = start(both);
    both->update(0.0f);
    // About 18.52 instead of 16. The expected y is then about 33.47; a wave reading the unmoved x
    // would give about 33.27, well outside the tolerance.
    const float x = 16 + std::sin(0.32f) * 8;
    // The horizontal wave reads the x the vertical one just moved.
    EXPECT_NEAR(at(grid, 1, 2).y, 32 + std::sin(x * 0.01f) * 8, 1e-4f);
}

TEST_F(Grid3DEffectsTest, TwirlTurnsAboutItsPointByTheCellDistanceFromTheCentre) {
    Twirl* twirl = Twirl::create(1, Size(4, 4), Vec2(10, 20), 1, 5);
    Grid3D* grid = start(twirl);
    // A quarter of the single turn brings the cosine to -1, where the angle is largest. At t = 0
    // it would be cos(pi / 2) = 0 and nothing would turn.
    twirl->update(0.25f);
    // The grid's centre cell turns by nothing, wherever the twirl point is.
    EXPECT_NEAR(at(grid, 2, 2).x, 32.0f, 1e-4f);
    EXPECT_NEAR(at(grid, 2, 2).y, 32.0f, 1e-4f);
    // Vertex (0, 0): 2 sqrt 2 cells out; cos(pi/2 + pi/2) = -1.
    const float a = 5 * 0.1f * (std::sqrt(8.0f) * -1.0f);
    // The offset is taken from the twirl point (10, 20), while the angle above came from the
    // distance to the grid's centre. Vertex (0, 0) ends near (28.2, 7.0).
    const float dx = 0 - 10.0f;
    const float dy = 0 - 20.0f;
    EXPECT_NEAR(at(grid, 0, 0).x, 10 + (std::sin(a) * dy + std::cos(a) * dx), 1e-3f);
    EXPECT_NEAR(at(grid, 0, 0).y, 20 + (std::cos(a) * dy - std::sin(a) * dx), 1e-3f);
}

TEST_F(Grid3DEffectsTest, LensIsComputedAgainOnlyWhenItMoves) {
    Lens3D* lens = Lens3D::create(1, Size(4, 4), Vec2(32, 32), 32);
    Grid3D* grid = start(lens);
    lens->update(0.0f);
    EXPECT_EQ(at(grid, 2, 2).z, 0.0f) << "the centre keeps its z";
    EXPECT_EQ(at(grid, 0, 2).z, 0.0f) << "at the radius";
    // (16, 32): r = 16, p = 0.5.
    const float newRadius = std::exp(std::log(0.5f) * 0.7f) * 32;
    // 0.5 to the power 0.7 is about 0.616, so the new radius is about 19.7 and z about 13.8.
    EXPECT_NEAR(at(grid, 1, 2).z, newRadius * 0.7f, 1e-4f);

    const float before = at(grid, 1, 2).z;
    // Neither of these two settings makes the lens compute again. The position set next is the
    // same one too, because 32 + 1e-8 rounds to 32 in a float.
    lens->setConcave(true);
    lens->setLensEffect(0.2f);
    lens->setPosition(Vec2(32, 32 + 1e-8f));
    lens->update(0.5f);
    EXPECT_EQ(at(grid, 1, 2).z, before);

    // A real move, which now also applies the concave flag and the effect of 0.2 set earlier.
    // Vertex (1, 2) becomes the centre, and (2, 2) lies 16 away inside the radius.
    lens->setPosition(Vec2(16, 32));
    lens->update(0.5f);
    EXPECT_EQ(at(grid, 1, 2).z, 0.0f) << "the new centre";
    EXPECT_LT(at(grid, 2, 2).z, 0.0f) << "concave";
    // A clone does not take over the 0.2 set on the lens; it has the 0.7 that the lens was created
    // with.
    EXPECT_EQ(lens->clone()->getLensEffect(), 0.7f);
}

TEST_F(Grid3DEffectsTest, FlipsMirrorTheNodeAndTurnBackFromAMirroredGrid) {
    FlipX3D* flip = FlipX3D::create(1);
    Grid3D* grid = start(flip);
    flip->update(0.0f);
    EXPECT_EQ(grid->getVertices(), grid->getOriginalVertices());
    flip->update(1.0f);
    // Left corners at x = 64, right ones at 0; a depth of |floor(-tiny)| = 1.
    EXPECT_NEAR(at(grid, 0, 0).x, 64, 1e-3f);
    EXPECT_NEAR(at(grid, 0, 1).x, 64, 1e-3f);
    // Float 6 is the x of element 2, the lower right corner (1, 0), since a 1 x 1 grid has two
    // vertices in a column.
    EXPECT_NEAR(grid->getVertices()[6], 0, 1e-3f);
    EXPECT_EQ(grid->getVertices()[1], 0.0f);

    // Makes the mirrored shape the rest shape for the next effect and keeps the same grid object,
    // so the grid pointer stays usable below. Flipping the mirrored page brings the left corners
    // from 64 back to 0.
    ReuseGrid::create(1)->startWithTarget(node);
    FlipX3D* back = FlipX3D::create(1);
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_NEAR(grid->getVertices()[0], 0, 1e-3f);
    EXPECT_NEAR(grid->getVertices()[6], 64, 1e-3f);

    FlipY3D* flipY = FlipY3D::create(1);
    grid = start(flipY);
    flipY->update(1.0f);
    // Vertex (0, 0) is element 0, (0, 1) element 1.
    EXPECT_NEAR(grid->getVertices()[1], 64, 1e-3f);
    EXPECT_NEAR(grid->getVertices()[4], 0, 1e-3f);
    EXPECT_EQ(grid->getVertices()[0], 0.0f);

    FlipX3D probe;
    // The flip works on the four corners of a single cell, so other grid sizes are refused.
    EXPECT_FALSE(probe.initWithSize(Size(2, 1), 1));
    EXPECT_TRUE(probe.initWithSize(Size(1, 1), 1));
}

TEST_F(Grid3DEffectsTest, ShakingDrawsTwoOrThreeNumbersPerVertexInColumnOrder) {
    for (bool shakeZ : {false, true}) {
        Shaky3D* shaky = Shaky3D::create(1, Size(4, 4), 5, shakeZ);
        Grid3D* grid = start(shaky);
        std::srand(42);
        shaky->update(0.5f);
        // The number that follows the effect's own draws. Meeting it again after the replay below
        // shows that the effect drew as many numbers as expected: 50 for the 25 vertices, or 75
        // with z.
        const int next = std::rand();

        std::srand(42);
        for (int i = 0; i <= 4; ++i) {
            for (int j = 0; j <= 4; ++j) {
                // A range of 5 gives offsets from -5 to 4. The draws are separate statements
                // because the order of evaluation within one argument list is not fixed, and x, y,
                // z must come in that order.
                const float dx = static_cast<float>(std::rand() % 10 - 5);
                const float dy = static_cast<float>(std::rand() % 10 - 5);
                const float dz = shakeZ ? static_cast<float>(std::rand() % 10 - 5) : 0.0f;
                EXPECT_EQ(at(grid, i, j), Vec3(16.0f * i + dx, 16.0f * j + dy, dz));
            }
        }
        EXPECT_EQ(std::rand(), next);
    }
}

TEST_F(Grid3DEffectsTest, ShakingWithoutARangeMovesNothingAndAHugeRangeStaysInBounds) {
    // Twice a range of 0 would be a division by zero in the remainder, so an effect without a
    // positive range has to return before drawing.
    for (int range : {0, -4}) {
        Shaky3D* still = Shaky3D::create(1, Size(4, 4), range, true);
        Grid3D* grid = start(still);
        std::srand(7);
        still->update(0.5f);
        EXPECT_EQ(grid->getVertices(), grid->getOriginalVertices());
        const int next = std::rand();
        std::srand(7);
        EXPECT_EQ(std::rand(), next) << "no number drawn";
    }
    // Twice INT_MAX does not fit in an int, so the width of the range needs a wider type. The
    // limits below are the rest positions, 0 to 64, widened by the range.
    Shaky3D* wild = Shaky3D::create(1, Size(4, 4), INT_MAX, true);
    Grid3D* grid = start(wild);
    wild->update(0.5f);
    for (float value : grid->getVertices()) {
        EXPECT_GE(value, -static_cast<float>(INT_MAX));
        EXPECT_LE(value, 64.0f + static_cast<float>(INT_MAX));
    }
}

}  // namespace
}  // namespace lark
