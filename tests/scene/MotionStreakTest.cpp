// Motion streaks: how many points one fade holds at 60 frames per second,
// when the head joins as a point, how points fade and go, tinting, fades
// that are not positive, and the ribbon's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lark/scene/MotionStreak.h"
#include "lark/scene/MotionStreakGeometry.h"
#include "tests/scene/SelfDrawnTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::isColor;

// The fixture pins the frame rate and gives each test a white texture, so a pixel drawn by a
// streak shows the streak's own colour. The tests hand update() a step of their own choosing; a
// step of 0 lets the head join without ageing the points.
class MotionStreakTest : public test::SelfDrawnGLTest {
protected:
    void SetUp() override {
        SelfDrawnGLTest::SetUp();
        // A return or a fatal failure in the base SetUp ends only that function, so its outcome is
        // tested here before the director and the texture are used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The number of points a streak can hold follows from its fade and the frame interval, so
        // the interval must be set before a streak is created. One second at 1/60 gives the 61
        // expected below.
        director->setAnimationInterval(1.0f / 60.0f);
        white = makeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
    }

    MotionStreak* makeStreak(float fade = 1.0f, float minSeg = -1.0f, float stroke = 10.0f) {
        return MotionStreak::create(fade, minSeg, stroke, Color3B(255, 255, 255), white);
    }

    Texture2D* white = nullptr;
};

TEST_F(MotionStreakTest, OneSecondAtSixtyFramesHoldsSixtyOnePoints) {
    MotionStreak* streak = makeStreak();
    EXPECT_EQ(streak->getMaxPoints(), 61u);
    // Eighty heads are offered, 3 apart and so past the minimum of 2, with a zero step so that
    // none fades. That is 19 more than fit.
    for (int i = 0; i < 80; ++i) {
        streak->setPosition(Vec2(static_cast<float>(i) * 3.0f, 0));
        streak->update(0.0f);
    }
    // A full streak turns new heads away instead of dropping its oldest points: the last one kept
    // is number 60, at 60 * 3 = 180.
    EXPECT_EQ(streak->getPointCount(), 61u);
    EXPECT_EQ(streak->getPoints()[60], Vec2(180, 0));
}

TEST_F(MotionStreakTest, NothingHappensBeforeTheFirstPosition) {
    MotionStreak* streak = makeStreak();
    for (int i = 0; i < 10; ++i) {
        streak->update(1.0f / 60.0f);
    }
    EXPECT_EQ(streak->getPointCount(), 0u);
    EXPECT_FALSE(streak->isStartingPositionInitialized());
    // The head moves; the node stays at its parent's origin.
    streak->setPosition(Vec2(5, 6));
    EXPECT_EQ(streak->getPosition(), Vec2(5, 6));
    // Element 12 of the matrix is the x translation. It stays 0 although getPosition() reports the
    // head at x = 5.
    EXPECT_EQ(streak->getNodeToParentTransform().m[12], 0.0f);
}

TEST_F(MotionStreakTest, HeadJoinsOnlyPastTheMinimumSegment) {
    // minSeg -1 with stroke 10: 2 points apart (4 squared).
    MotionStreak* streak = makeStreak(1.0f, -1.0f, 10.0f);
    streak->setPosition(Vec2(0, 0));
    streak->update(0.0f);
    EXPECT_EQ(streak->getPointCount(), 1u);
    // 1.5 squared is 2.25, below the 4 needed. The next head, at 2.5, gives 6.25 and joins.
    streak->setPosition(Vec2(1.5f, 0));
    streak->update(0.0f);
    EXPECT_EQ(streak->getPointCount(), 1u);
    streak->setPosition(Vec2(2.5f, 0));
    streak->update(0.0f);
    EXPECT_EQ(streak->getPointCount(), 2u);
    // Far enough from the last point, closer than twice the minimum to the
    // one before it.
    streak->setPosition(Vec2(0.5f, 2.0f));
    // From (2.5, 0) the squared distance is 4 + 4 = 8, which passes 4. From (0, 0) it is 0.25 + 4
    // = 4.25, below twice the squared minimum, so a streak that doubles back sharply gains no
    // point.
    streak->update(0.0f);
    EXPECT_EQ(streak->getPointCount(), 2u);
}

TEST_F(MotionStreakTest, PointsFadeAndGoInOrder) {
    MotionStreak* streak = makeStreak(1.0f, 1.0f);
    // The existing points age before the head joins, so a new point misses the step that adds it.
    // The first point therefore loses 0.25 twice in three updates and stands at 0.5, an alpha of
    // 127 after truncation.
    for (int i = 0; i < 3; ++i) {
        streak->setPosition(Vec2(static_cast<float>(i) * 10.0f, 0));
        streak->update(0.25f);
    }
    ASSERT_EQ(streak->getPointCount(), 3u);
    // Ages 0.5, 0.25 and 0 after the last step.
    EXPECT_EQ(streak->getStripColors()[0].a, static_cast<uint8_t>(0.5f * 255.0f));
    streak->update(0.5f);
    // The first point reached 0 and went; the rest keep their order.
    ASSERT_EQ(streak->getPointCount(), 2u);
    // The second point stood at 0.75 and has 0.25 left, an alpha of 63. The head has not moved
    // from (20, 0), so it adds no duplicate of the last point.
    EXPECT_EQ(streak->getPoints()[0], Vec2(10, 0));
    EXPECT_EQ(streak->getPoints()[1], Vec2(20, 0));
    EXPECT_EQ(streak->getStripColors()[0].a, static_cast<uint8_t>(0.25f * 255.0f));
    // All gone; the head, still where it was, starts the streak again.
    streak->update(1.0f);
    // With every point gone there is no last point to measure a minimum distance from, so an
    // unmoved head may join.
    ASSERT_EQ(streak->getPointCount(), 1u);
    EXPECT_EQ(streak->getPoints()[0], Vec2(20, 0));
}

TEST_F(MotionStreakTest, TintChangesColourAndKeepsAlpha) {
    MotionStreak* streak = makeStreak(1.0f, 1.0f);
    // Steps of 0.1 leave the four points at different ages, so an alpha overwritten or shifted by
    // the tint would show. Each point owns two strip vertices.
    for (int i = 0; i < 4; ++i) {
        streak->setPosition(Vec2(static_cast<float>(i) * 10.0f, 0));
        streak->update(0.1f);
    }
    const unsigned int vertices = streak->getPointCount() * 2;
    std::vector<uint8_t> alphas;
    for (unsigned int i = 0; i < vertices; ++i) {
        alphas.push_back(streak->getStripColors()[i].a);
    }
    streak->tintWithColor(Color3B(10, 20, 30));
    for (unsigned int i = 0; i < vertices; ++i) {
        const Color4B& colour = streak->getStripColors()[i];
        EXPECT_EQ(colour, Color4B(10, 20, 30, alphas[i])) << "vertex " << i;
    }
    EXPECT_EQ(streak->getColor(), Color3B(10, 20, 30));
}

TEST_F(MotionStreakTest, FadeThatIsNotPositiveKeepsNothing) {
    for (float fade : {0.0f, -2.0f}) {
        SCOPED_TRACE(fade);
        // The capture is made anew for each fade, so the second value can't pass on the line
        // logged for the first.
        test::LogCapture log;
        MotionStreak* streak = makeStreak(fade);
        ASSERT_NE(streak, nullptr);
        EXPECT_TRUE(log.contains("MotionStreak: fade"));
        EXPECT_EQ(streak->getMaxPoints(), 0u);
        // With room for no points, updates with a moving head must neither store anything nor
        // queue a draw.
        for (int i = 0; i < 5; ++i) {
            streak->setPosition(Vec2(static_cast<float>(i) * 10.0f, 0));
            streak->update(1.0f / 60.0f);
        }
        EXPECT_EQ(streak->getPointCount(), 0u);
        streak->visit(renderer.get(), Mat4::IDENTITY, 0);
        EXPECT_EQ(renderer->getRenderQueue(0).size(), 0u);
        renderer->render();
    }
}

TEST_F(MotionStreakTest, OnePointDrawsNothingTwoDrawAStrip) {
    MotionStreak* streak = makeStreak();
    streak->setPosition(Vec2(8, 32));
    streak->update(0.0f);
    streak->visit(renderer.get(), Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer->getRenderQueue(0).size(), 0u);
    renderer->render();

    // The second point is 48 away and completes the first segment. Two points with two vertices
    // each make the four vertices counted below.
    streak->setPosition(Vec2(56, 32));
    streak->update(0.0f);
    render(streak);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 4u);
    // A ribbon 10 wide along y = 32.
    EXPECT_TRUE(test::isLit(test::readPixel(32, 32)));
    // A stroke of 10 reaches 5 to either side, so the ribbon covers y from 27 to 37: 35 is inside,
    // 40 and 24 are outside.
    EXPECT_TRUE(test::isLit(test::readPixel(32, 35)));
    EXPECT_TRUE(isColor(32, 40, black()));
    EXPECT_TRUE(isColor(32, 24, black()));
}

TEST(MotionStreakGeometryTest, StraightLineGetsParallelSides) {
    const Vec2 points[] = {Vec2(0, 0), Vec2(10, 0), Vec2(20, 0)};
    Vec2 vertices[6];
    // Each point i yields the pair 2i and 2i + 1, half the stroke to either side of the line, so
    // three points fill six vertices.
    vertexLineToPolygon(points, 4.0f, vertices, 0, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(vertices[2 * i].x, points[i].x, 1e-5f);
        EXPECT_NEAR(vertices[2 * i + 1].x, points[i].x, 1e-5f);
        EXPECT_NEAR(std::fabs(vertices[2 * i].y - vertices[2 * i + 1].y), 4.0f, 1e-5f);
        // No twist: the same side stays on the same side.
        EXPECT_EQ(vertices[2 * i].y > 0, vertices[0].y > 0);
    }
    float s = 0.0f;
    // The result s is the fraction along the first segment where the lines cross: x = 1 on a
    // segment from 0 to 4 gives 0.25. Parallel lines and a first segment of no length have no such
    // point and return false.
    EXPECT_TRUE(vertexLineIntersect(Vec2(0, 0), Vec2(4, 0), Vec2(1, -1), Vec2(1, 1), &s));
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_FALSE(vertexLineIntersect(Vec2(0, 0), Vec2(4, 0), Vec2(0, 1), Vec2(4, 1), &s));
    EXPECT_FALSE(vertexLineIntersect(Vec2(0, 0), Vec2(0, 0), Vec2(0, 1), Vec2(4, 1), &s));
}

}  // namespace
}  // namespace lark
