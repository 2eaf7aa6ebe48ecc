/*
 * Checks where a follow action puts its target, on a headless 960 x 640 view whose centre is (480,
 * 320). A step places the target at the centre minus the followed node's position plus an offset,
 * then holds it within limits worked out from the world rectangle, if one was given. The tests
 * share a target and a followed node made in SetUp, and drive the action by hand: startWithTarget
 * first, then a step after moving the followed node. The end of the action, copies, a null node
 * and stopping are covered as well.
 */
#include <gtest/gtest.h>

#include "lark/actions/Follow.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::TrackedNode;

// A 960 x 640 window; a layer-like target and a followed node.
class FollowTest : public ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        auto* view = new test::HeadlessGLView(Size(960.0f, 640.0f), nullptr);
        director->setOpenGLView(view);
        // Drops the reference that came with new, which leaves the view to the director.
        view->release();
        target = TrackedNode::create();
        followed = TrackedNode::create();
    }

    // The step length has no bearing on the result: one step goes straight to the final position,
    // so a test can jump the followed node anywhere.
    Vec2 positionAfterStep(Follow* follow, const Vec2& followedAt) {
        followed->setPosition(followedAt);
        follow->step(1.0f / 60);
        return target->getPosition();
    }

    Node* target = nullptr;
    Node* followed = nullptr;
};

TEST_F(FollowTest, WithoutWorldTheFollowedPointStaysAtTheCentrePlusOffset) {
    Follow* plain = Follow::create(followed);
    plain->startWithTarget(target);
    EXPECT_FALSE(plain->isBoundarySet());
    EXPECT_EQ(positionAfterStep(plain, Vec2(100.0f, 50.0f)), Vec2(380.0f, 270.0f));
    // No limits apply without a world: 480 + 5000 = 5480 and 320 - 9000 = -8680.
    EXPECT_EQ(positionAfterStep(plain, Vec2(-5000.0f, 9000.0f)), Vec2(5480.0f, -8680.0f));

    Follow* offset = Follow::createWithOffset(followed, 10.0f, -20.0f);
    offset->startWithTarget(target);
    EXPECT_EQ(positionAfterStep(offset, Vec2(100.0f, 50.0f)), Vec2(390.0f, 250.0f));
}

TEST_F(FollowTest, WorldSmallerThanTheScreenPinsTheTarget) {
    Follow* follow = Follow::create(followed, Rect(0.0f, 0.0f, 480.0f, 320.0f));
    EXPECT_TRUE(follow->isBoundarySet());
    follow->startWithTarget(target);
    // The odd position shows that a pinned target is left where it is, not moved to a corner or to
    // the centre.
    target->setPosition(7.0f, 8.0f);
    EXPECT_EQ(positionAfterStep(follow, Vec2(100.0f, 100.0f)), Vec2(7.0f, 8.0f));
    EXPECT_EQ(positionAfterStep(follow, Vec2(-900.0f, 4000.0f)), Vec2(7.0f, 8.0f));
}

TEST_F(FollowTest, WiderWorldKeepsTheTargetWithinItsLimits) {
    // World 2000 x 1000 at (0, 0): x within [-1040, 0], y within [-360, 0].
    Follow* follow = Follow::create(followed, Rect(0.0f, 0.0f, 2000.0f, 1000.0f));
    follow->startWithTarget(target);
    struct Case {
        Vec2 followedAt;
        Vec2 expected;
    };
    // For (1900, 990) the free position is (-1420, -670), held at (-1040, -360). The last row is
    // the screen centre itself, where the free position is exactly the upper limit.
    const Case cases[] = {
        {Vec2(100.0f, 100.0f), Vec2(0.0f, 0.0f)},
        {Vec2(1500.0f, 500.0f), Vec2(-1020.0f, -180.0f)},
        {Vec2(1900.0f, 990.0f), Vec2(-1040.0f, -360.0f)},
        {Vec2(480.0f, 320.0f), Vec2(0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(positionAfterStep(follow, c.followedAt), c.expected)
            << c.followedAt.x << ", " << c.followedAt.y;
    }
}

TEST_F(FollowTest, WorldNarrowerOnlyHorizontallyIsCentredThatWay) {
    // 480 wide, 2000 high at (100, 0): x pinned at 340, y within [-1360, 0].
    Follow* follow = Follow::create(followed, Rect(100.0f, 0.0f, 480.0f, 2000.0f));
    follow->startWithTarget(target);
    // The world's middle is x = 340, so x stays at 480 - 340 = 140 wherever the node goes, while y
    // still follows: 320 - 1000 = -680.
    EXPECT_EQ(positionAfterStep(follow, Vec2(0.0f, 1000.0f)), Vec2(140.0f, -680.0f));
    EXPECT_EQ(positionAfterStep(follow, Vec2(900.0f, 5000.0f)), Vec2(140.0f, -1360.0f));
}

TEST_F(FollowTest, DoneOnceTheFollowedNodeStopsRunning) {
    Follow* follow = Follow::create(followed);
    follow->startWithTarget(target);
    EXPECT_TRUE(follow->isDone());
    followed->onEnter();
    EXPECT_FALSE(follow->isDone());
    followed->onExit();
    EXPECT_TRUE(follow->isDone());
}

TEST_F(FollowTest, ClonesFollowTheSameWayAndKeepTheNodeAlive) {
    Follow* follow = Follow::createWithOffset(followed, 5.0f, 6.0f, Rect(0.0f, 0.0f, 2000.0f, 1000.0f));
    const uint32_t count = followed->getReferenceCount();
    // The reverse of a follow is another follow, so both copies must give the same position: -1020
    // + 5 and -180 + 6.
    for (Follow* copy : {follow->clone(), follow->reverse()}) {
        ASSERT_NE(copy, nullptr);
        copy->startWithTarget(target);
        EXPECT_EQ(positionAfterStep(copy, Vec2(1500.0f, 500.0f)), Vec2(-1015.0f, -174.0f));
    }
    // One reference for each copy; starting and stepping them adds none.
    EXPECT_EQ(followed->getReferenceCount(), count + 2);
}

TEST_F(FollowTest, NullNodeIsRefusedWithALogLine) {
    test::LogCapture logs;
    EXPECT_EQ(Follow::create(nullptr), nullptr);
    EXPECT_TRUE(logs.contains("Follow::initWithTarget error: followedNode is nullptr!"));
}

TEST_F(FollowTest, StopClearsTheTarget) {
    Follow* follow = Follow::create(followed);
    follow->startWithTarget(target);
    follow->stop();
    EXPECT_EQ(follow->getTarget(), nullptr);
    EXPECT_EQ(follow->getOriginalTarget(), target);
    // A step that still acted would put the target at (480, 320), as the followed node is at the
    // origin.
    follow->step(0.1f);  // stopped: nothing moves
    EXPECT_EQ(target->getPosition(), Vec2::ZERO);
}

}  // namespace
}  // namespace lark
