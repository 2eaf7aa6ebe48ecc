// Progress timers: the fan of the radial sweep and the strip of the bar in
// the sprite's unit square, the percentage's clamping, a moved midpoint,
// a timer without a sprite, and the pixels a bar and a sweep cover.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/scene/ProgressTimer.h"
#include "lark/scene/Sprite.h"
#include "tests/scene/SelfDrawnTestSupport.h"

namespace lark {
namespace {

using test::isColor;

// Builds each timer over a solid 10 x 10 sprite on the GL surface, so that one set of helpers can
// compare its geometry in unit coordinates and the pixel tests can scale it to the whole surface.
class ProgressTimerTest : public test::SelfDrawnGLTest {
protected:
    // A 10 x 10 sprite: vertex positions are the alpha points times 10.
    ProgressTimer* makeTimer(uint32_t colour = 0xFFFFFFFF) {
        Texture2D* texture = makeTexture(10, 10, std::vector<uint32_t>(100, colour));
        return ProgressTimer::create(Sprite::createWithTexture(texture));
    }

    // The vertex positions divided by the sprite's size.
    static std::vector<Vec2> alphaPoints(const ProgressTimer* timer) {
        std::vector<Vec2> points;
        for (int32_t i = 0; i < timer->getVertexCount(); ++i) {
            // Undoes the sprite's size of 10: a vertex at (5, 10) becomes (0.5, 1). The factor
            // holds for sprites from makeTimer(); a timer of another size needs its own.
            points.push_back(timer->getVertexData()[i].vertices * 0.1f);
        }
        return points;
    }

    static void expectPoints(const ProgressTimer* timer, const std::vector<Vec2>& expected) {
        const std::vector<Vec2> actual = alphaPoints(timer);
        // The sizes must agree before the loop indexes both lists. A failure here leaves this
        // helper but not the calling test, which goes on to its next case.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << "vertex " << i;
        }
    }
};

// A fan starts with the midpoint and the middle of the top edge, goes on with the corners the
// sweep has passed, and ends where the sweep meets the edge. A quarter turn clockwise passes (1,
// 1) and stops at (1, 0.5), giving 4 vertices; a full turn passes four corners and comes back to
// the top, giving 7. At 0% the end falls on the start, so the one triangle has no area.
TEST_F(ProgressTimerTest, RadialFans) {
    struct Case {
        const char* name;
        float percentage;
        bool reverse;
        std::vector<Vec2> points;
    };
    const Vec2 mid(0.5f, 0.5f);
    const Vec2 top(0.5f, 1.0f);
    const std::vector<Case> cases = {
        {"25% clockwise to the right edge", 25.0f, false, {mid, top, Vec2(1, 1), Vec2(1, 0.5f)}},
        {"25% counter-clockwise to the left edge", 25.0f, true, {mid, top, Vec2(0, 1), Vec2(0, 0.5f)}},
        {"0%: an empty fan", 0.0f, false, {mid, top, top}},
        {"100%: the whole square",
         100.0f,
         false,
         {mid, top, Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1), top}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressTimer* timer = makeTimer();
        timer->setReverseDirection(c.reverse);
        // A new timer stands at 0 and keeps no geometry until it moves.
        EXPECT_EQ(timer->getVertexData(), nullptr);
        // A new timer is already at 0, so the 0% case goes through 50 first to make the second
        // call a real change. The fan must then also shrink, from the 5 vertices of a half turn to
        // 3.
        timer->setPercentage(c.percentage == 0.0f ? 50.0f : c.percentage);
        timer->setPercentage(c.percentage);
        expectPoints(timer, c.points);
    }
}

// Vertices come in pairs, top then bottom, from left to right. Half the width centred on x = 1
// would span 0.75 to 1.25; moved back inside the square it spans 0.5 to 1.
TEST_F(ProgressTimerTest, BarStrips) {
    struct Case {
        const char* name;
        Vec2 midpoint;
        std::vector<Vec2> points;
    };
    const std::vector<Case> cases = {
        {"from the left edge: the left half",
         Vec2(0, 0.5f),
         {Vec2(0, 1), Vec2(0, 0), Vec2(0.5f, 1), Vec2(0.5f, 0)}},
        {"from the right edge: shifted back to the right half",
         Vec2(1, 0.5f),
         {Vec2(0.5f, 1), Vec2(0.5f, 0), Vec2(1, 1), Vec2(1, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressTimer* timer = makeTimer();
        timer->setType(ProgressTimer::Type::BAR);
        // A rate of (1, 0) lets the width follow the percentage while the height stays full, which
        // is why every expected y is 0 or 1.
        timer->setBarChangeRate(Vec2(1, 0));
        timer->setMidpoint(c.midpoint);
        // Set last, because setType() leaves the timer without geometry and this change builds the
        // strip from the settings above.
        timer->setPercentage(50.0f);
        expectPoints(timer, c.points);
    }
}

// With the midpoint left at the centre, 50% hides x from 0.25 to 0.75. The first four vertices are
// the left strip and the last four the right one. They have to be drawn apart: joined into a
// single strip, vertices 2 to 5 would fill the hidden middle.
TEST_F(ProgressTimerTest, ReversedBarKeepsTheOuterCornersAndHidesTheMiddle) {
    ProgressTimer* timer = makeTimer();
    timer->setType(ProgressTimer::Type::BAR);
    timer->setReverseDirection(true);
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setPercentage(50.0f);
    expectPoints(timer, {Vec2(0, 1), Vec2(0, 0), Vec2(0.25f, 1), Vec2(0.25f, 0), Vec2(0.75f, 1),
                         Vec2(0.75f, 0), Vec2(1, 1), Vec2(1, 0)});
}

TEST_F(ProgressTimerTest, PercentageIsClamped) {
    ProgressTimer* timer = makeTimer();
    timer->setPercentage(150.0f);
    EXPECT_EQ(timer->getPercentage(), 100.0f);
    // Seven vertices are the full fan and three the empty one, so the clamped value has reached
    // the geometry as well as the getter.
    EXPECT_EQ(timer->getVertexCount(), 7);
    timer->setPercentage(-5.0f);
    EXPECT_EQ(timer->getPercentage(), 0.0f);
    EXPECT_EQ(timer->getVertexCount(), 3);
    // The midpoint is clamped on each axis by itself: x from -1 up to 0, y from 2 down to 1.
    timer->setMidpoint(Vec2(-1, 2));
    EXPECT_EQ(timer->getMidpoint(), Vec2(0, 1));
}

TEST_F(ProgressTimerTest, MovedMidpointRebuildsTheWholeFan) {
    ProgressTimer* timer = makeTimer();
    timer->setPercentage(25.0f);
    // Same vertex count at the new midpoint: every vertex must follow it,
    // not only the last.
    timer->setMidpoint(Vec2(0.5f, 0.25f));
    const std::vector<Vec2> points = alphaPoints(timer);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_NEAR(points[0].y, 0.25f, 1e-5f);
    EXPECT_NEAR(points[3].x, 1.0f, 1e-5f);
    // A quarter turn points level to the right from the midpoint, so it meets the right edge at
    // the midpoint's own height, 0.25 instead of the former 0.5.
    EXPECT_NEAR(points[3].y, 0.25f, 1e-5f);
}

TEST_F(ProgressTimerTest, WithoutSpriteComputesAndDrawsNothing) {
    ProgressTimer* timer = ProgressTimer::create(nullptr);
    ASSERT_NE(timer, nullptr);
    // The percentage is kept even though there is no sprite to take a size or texture coordinates
    // from.
    timer->setPercentage(60.0f);
    EXPECT_EQ(timer->getPercentage(), 60.0f);
    EXPECT_EQ(timer->getVertexData(), nullptr);
    // Colour and opacity belong to the sprite, so these two calls have nowhere to go; the test
    // asks that they return without harm.
    timer->setColor(Color3B(1, 2, 3));
    timer->setOpacity(7);
    timer->visit(renderer.get(), Mat4::IDENTITY, 0);
    // Looked at before render(), so that a command queued with nothing to draw is noticed too.
    EXPECT_EQ(renderer->getRenderQueue(0).size(), 0u);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 0u);
}

TEST_F(ProgressTimerTest, TypeOrDirectionChangeDropsTheGeometryUntilTheNextChange) {
    ProgressTimer* timer = makeTimer();
    timer->setPercentage(40.0f);
    ASSERT_NE(timer->getVertexData(), nullptr);
    timer->setType(ProgressTimer::Type::BAR);
    EXPECT_EQ(timer->getVertexData(), nullptr);
    // One more than the stored 40, so the call is a real change and brings geometry back. Four
    // vertices are the single strip of a bar that is not reversed.
    timer->setPercentage(41.0f);
    EXPECT_EQ(timer->getVertexCount(), 4);
    timer->setReverseDirection(true);
    EXPECT_EQ(timer->getVertexData(), nullptr);
}

TEST_F(ProgressTimerTest, ColourComesFromTheSprite) {
    ProgressTimer* timer = makeTimer();
    timer->setPercentage(30.0f);
    // The fan exists already, so the new colour has to be written into its vertices as well. They
    // are compared with the sprite's quad, not with the literal, because the sprite decides the
    // final vertex colour.
    timer->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(timer->getSprite()->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(timer->getColor(), Color3B(10, 20, 30));
    for (int32_t i = 0; i < timer->getVertexCount(); ++i) {
        EXPECT_EQ(timer->getVertexData()[i].colors, timer->getSprite()->getQuad().tl.colors);
    }
}

// The timer covers the whole surface: 10 x 10 points scaled by 6.4.
TEST_F(ProgressTimerTest, PixelsOfAHalfBarAndAQuarterSweep) {
    ProgressTimer* bar = makeTimer(0xFF0000FF);
    bar->setPosition(Vec2(32, 32));
    bar->setScale(6.4f);
    bar->setType(ProgressTimer::Type::BAR);
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setMidpoint(Vec2(0, 0.5f));
    bar->setPercentage(50.0f);
    render(bar);
    const test::PixelRect barPixels = test::PixelRect::read(0, 0, test::kSurfaceSize, test::kSurfaceSize);
    // Scaled, the 10 points span 64 pixels centred on 32, so half of the bar ends exactly at x =
    // 32.
    EXPECT_TRUE(test::everyPixel(
        barPixels, [](int x, int) -> std::optional<Color4B> { return x < 32 ? red() : black(); }));
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);

    // Wipes the bar's red, which would otherwise still fill the left quadrants that the sweep must
    // leave black.
    renderer->clear();
    ProgressTimer* sweep = makeTimer(0xFF0000FF);
    sweep->setPosition(Vec2(32, 32));
    sweep->setScale(6.4f);
    sweep->setPercentage(25.0f);
    render(sweep);
    // The top-right quadrant only.
    EXPECT_TRUE(isColor(48, 48, red()));
    EXPECT_TRUE(isColor(16, 48, black()));
    EXPECT_TRUE(isColor(48, 16, black()));
    EXPECT_TRUE(isColor(16, 16, black()));
}

// Reversed, the bar hides its middle: two strips, one call each.
TEST_F(ProgressTimerTest, PixelsOfAReversedHalfBar) {
    ProgressTimer* bar = makeTimer(0xFF0000FF);
    bar->setPosition(Vec2(32, 32));
    bar->setScale(6.4f);
    bar->setType(ProgressTimer::Type::BAR);
    bar->setReverseDirection(true);
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setPercentage(50.0f);
    render(bar);
    const test::PixelRect pixels = test::PixelRect::read(0, 0, test::kSurfaceSize, test::kSurfaceSize);
    // The hidden span of 0.25 to 0.75 over 64 pixels is columns 16 to 47.
    EXPECT_TRUE(test::everyPixel(
        pixels, [](int x, int) -> std::optional<Color4B> { return x < 16 || x >= 48 ? red() : black(); }));
    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    EXPECT_EQ(renderer->getDrawnVertices(), 8u);
}

// A frame turned in its sheet stores the image's x along the texture's v:
// the alpha point's axes swap for the texture coordinate, not the position.
TEST_F(ProgressTimerTest, RotatedFrameSwapsTextureAxes) {
    Texture2D* texture = makeTexture(8, 8, std::vector<uint32_t>(64, 0xFFFFFFFF));
    for (bool rotated : {false, true}) {
        SCOPED_TRACE(rotated ? "rotated" : "upright");
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 4, 8), rotated);
        ProgressTimer* timer = ProgressTimer::create(sprite);
        timer->setType(ProgressTimer::Type::BAR);
        timer->setBarChangeRate(Vec2(1, 0));
        timer->setMidpoint(Vec2(0, 0.5f));
        timer->setPercentage(50.0f);
        ASSERT_EQ(timer->getVertexCount(), 4);
        // Vertex 3 is the alpha point (0.5, 0).
        const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        // Half way across the image is half way along u when upright, but half way along v when
        // rotated.
        const Vec2 texAlpha = rotated ? Vec2(0, 0.5f) : Vec2(0.5f, 0);
        const Tex2F& tex = timer->getVertexData()[3].texCoords;
        EXPECT_FLOAT_EQ(tex.u,
                        quad.bl.texCoords.u + (quad.tr.texCoords.u - quad.bl.texCoords.u) * texAlpha.x);
        EXPECT_FLOAT_EQ(tex.v,
                        quad.bl.texCoords.v + (quad.tr.texCoords.v - quad.bl.texCoords.v) * texAlpha.y);
        const Vec2& position = timer->getVertexData()[3].vertices;
        // The position is the same in both passes: half the width, on the bottom edge.
        EXPECT_FLOAT_EQ(position.x, quad.bl.vertices.x + (quad.tr.vertices.x - quad.bl.vertices.x) * 0.5f);
        EXPECT_FLOAT_EQ(position.y, quad.bl.vertices.y);
    }
}

}  // namespace
}  // namespace lark
