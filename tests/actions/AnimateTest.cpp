// Animate on a sprite: the frame shown at each progress and time, loops,
// the restored original frame with the blend function kept, the
// frame-displayed notification, and animations that cannot be played.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "lark/scene/ActionManager.h"
#include "lark/scene/Node.h"
#include "tests/actions/AnimationTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using AnimateTest = test::AnimationGLTest;

// A progress handed to update() and the index, in the fixture's frames, of the one the sprite must
// then show.
struct ProgressCase {
    float progress;
    int shown;
};

TEST_F(AnimateTest, EachFrameStartsAtItsShareOfTheDelayUnits) {
    // Units 1, 1, 2: frames start at 0, 0.25 and 0.5.
    Animate* animate = Animate::create(animationOf({1.0f, 1.0f, 2.0f}, 0.1f));
    ASSERT_NE(animate, nullptr);
    // Four units of 0.1 s each.
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    Sprite* sprite = makeSprite();
    animate->startWithTarget(sprite);
    // A frame owns the moment it starts: 0.25 is one unit of four and already shows frame 1, while
    // 0.49 is still short of frame 2 at 0.5. Progress 1.0 stays on the last frame.
    const ProgressCase cases[] = {{0.0f, 0}, {0.2f, 0}, {0.25f, 1}, {0.49f, 1},
                                  {0.5f, 2}, {0.9f, 2}, {1.0f, 2}};
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.progress);
        animate->update(c.progress);
        EXPECT_EQ(sprite->getSpriteFrame(), frames[c.shown]);
        EXPECT_EQ(animate->getCurrentFrameIndex(), c.shown);
    }
}

TEST_F(AnimateTest, EveryLoopShowsTheFramesAgain) {
    Animate* animate = Animate::create(animationOf({1.0f, 1.0f}, 0.1f, 2));
    ASSERT_NE(animate, nullptr);
    // Two units of 0.1 s, played twice.
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    Sprite* sprite = makeSprite();
    animate->startWithTarget(sprite);
    // Each loop takes half of the progress. 0.3 is 0.6 of the first loop, so frame 1; 0.5 begins
    // the second loop at frame 0; 0.8 is 0.6 of the second loop. At 1.0 the last frame stays and
    // does not wrap round to frame 0.
    const ProgressCase cases[] = {{0.0f, 0}, {0.3f, 1}, {0.5f, 0}, {0.6f, 0}, {0.8f, 1}, {1.0f, 1}};
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.progress);
        animate->update(c.progress);
        EXPECT_EQ(sprite->getSpriteFrame(), frames[c.shown]);
    }
}

TEST_F(AnimateTest, TimeStepsThroughTheActionManagerShowTheFramesInSeconds) {
    // 0.05 s per unit, units 1, 1, 2: one loop lasts 0.2 s; three loops.
    Animation* animation = animationOf({1.0f, 1.0f, 2.0f}, 0.05f, 3);
    animation->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(animation);
    ASSERT_NE(animate, nullptr);
    Sprite* sprite = makeSprite();
    // Created with new, so the test owns this reference and gives it up with release() at the end.
    auto* manager = new ActionManager();
    manager->addAction(animate, sprite, false);
    manager->update(0.0f);  // the first step applies progress 0
    EXPECT_EQ(sprite->getSpriteFrame(), frames[0]);
    // Elapsed 0.025, 0.075, 0.125, 0.175, 0.225, 0.275, ...
    const int expected[] = {0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2};
    // Half a step of offset puts the samples inside the frames and not on their borders at 0.05,
    // 0.1 and 0.2 s, where float rounding could pick either neighbour.
    manager->update(0.025f);
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i) {
        SCOPED_TRACE(i);
        // Checked before the update, so entry i belongs to elapsed 0.025 + 0.05 * i. The last
        // entry is at 0.575 s, and the update after it reaches 0.625 s, past the end of the
        // action.
        EXPECT_EQ(sprite->getSpriteFrame(), frames[expected[i]]);
        manager->update(0.05f);
    }
    // 0.6 s have passed: the action stopped and gave the first frame back.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 0);
    EXPECT_EQ(sprite->getSpriteFrame(), original);
    manager->release();
}

TEST_F(AnimateTest, StoppingRestoresTheOriginalFrameAndKeepsTheBlendFunction) {
    const BlendFunc additive{GL_SRC_ALPHA, GL_ONE};
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        Animation* animation = animationOf({1.0f, 1.0f}, 0.1f);
        animation->setRestoreOriginalFrame(restore);
        Animate* animate = Animate::create(animation);
        Sprite* sprite = makeSprite();
        // Set before the action starts, so both the frame change and the restoring in stop() have
        // to leave it alone.
        sprite->setBlendFunc(additive);
        animate->startWithTarget(sprite);
        // Two equal frames split at 0.5, so 0.7 shows frame 1.
        animate->update(0.7f);
        EXPECT_EQ(sprite->getSpriteFrame(), frames[1]);
        EXPECT_EQ(sprite->getBlendFunc(), additive);
        animate->stop();
        // With restore on, stop() returns the frame the sprite had when the action started; with
        // it off, the last frame shown stays.
        EXPECT_EQ(sprite->getSpriteFrame(), restore ? original : frames[1]);
        EXPECT_EQ(sprite->getBlendFunc(), additive);
        EXPECT_EQ(animate->getTarget(), nullptr);
    }
}

TEST_F(AnimateTest, FramesWithUserInfoAreAnnouncedInOrder) {
    const ValueMap first{{"sound", Value("step")}};
    const ValueMap second{{"hit", Value(2)}};
    // The maps are matched to frames by position, so with two maps for four frames the last two
    // have no user info.
    Animate* animate = Animate::create(animationOf({1.0f, 1.0f, 1.0f, 1.0f}, 0.1f, 1, {first, second}));
    Sprite* sprite = makeSprite();
    // Listening has to begin before update(0.0f), because that call already shows and announces
    // frame 0.
    test::DisplayedFrameRecorder recorder;
    animate->startWithTarget(sprite);
    animate->update(0.0f);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].target, sprite);
    EXPECT_EQ(recorder.seen[0].userInfo.at("sound").asString(), "step");
    // One step spans frames 1 to 3: frame 1 is announced, 2 and 3 carry
    // nothing.
    animate->update(1.0f);
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[1].userInfo.at("hit").asInt(), 2);
    EXPECT_EQ(sprite->getSpriteFrame(), frames[3]);
}

TEST_F(AnimateTest, OneStepSpanningTwoAnnouncedFramesPostsBoth) {
    const ValueMap a{{"n", Value(1)}};
    const ValueMap b{{"n", Value(2)}};
    // An empty map in first place leaves frame 0 without an announcement while frames 1 and 2 have
    // one.
    Animate* animate = Animate::create(animationOf({1.0f, 1.0f, 1.0f}, 0.1f, 1, {ValueMap(), a, b}));
    Sprite* sprite = makeSprite();
    test::DisplayedFrameRecorder recorder;
    animate->startWithTarget(sprite);
    animate->update(0.0f);
    EXPECT_TRUE(recorder.seen.empty());
    // 0.9 of three units is 2.7, inside frame 2. The step walks through frame 1 on its way and
    // does not jump straight to the frame it ends on, so both are posted, in frame order.
    animate->update(0.9f);
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].userInfo.at("n").asInt(), 1);
    EXPECT_EQ(recorder.seen[1].userInfo.at("n").asInt(), 2);
}

TEST_F(AnimateTest, AListenerThatStopsTheActionEndsTheStep) {
    const ValueMap info{{"n", Value(1)}};
    Animate* animate = Animate::create(animationOf({1.0f, 1.0f, 1.0f}, 0.1f, 1, {info, info, info}));
    Sprite* sprite = makeSprite();
    // Holds the sprite until the manager has been released, whatever the listener removes in the
    // middle of a step.
    sprite->retain();
    auto* manager = new ActionManager();
    manager->addAction(animate, sprite, false);
    test::DisplayedFrameRecorder recorder;
    // Announces frame 0 while onFrame is still unset, so the listener first acts on frame 1.
    manager->update(0.0f);
    // Runs inside the notification, in the middle of both the action's update and the manager's.
    // When it returns, the action has lost its target and the manager has dropped it, so the step
    // must not go on to the next frame.
    recorder.onFrame = [&] {
        animate->stop();
        manager->removeAllActionsFromTarget(sprite);
    };
    manager->update(0.3f);  // would show frames 1 and 2
    // Frame 0 and frame 1. Frame 2, also covered by this step, is neither announced nor shown.
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(sprite->getSpriteFrame(), frames[1]);
    manager->release();
    sprite->release();
}

TEST_F(AnimateTest, AnimationsThatCannotBeTimedAreRefused) {
    Animation* empty = Animation::create();
    Animation* zeroUnits = animationOf({0.0f, 0.0f}, 0.1f);
    // The units add up to 2, a usable total, so this is refused only if the frames are checked one
    // by one.
    Animation* negativeUnits = animationOf({-1.0f, 3.0f}, 0.1f);
    Animation* nanUnits = animationOf({std::nanf("")}, 0.1f);
    Animation* negativeDelay = animationOf({1.0f}, -0.1f);
    Animation* infiniteDelay = animationOf({1.0f}, std::numeric_limits<float>::infinity());
    struct Case {
        const char* name;
        Animation* animation;
        const char* logged;
    };
    const Case cases[] = {
        {"null", nullptr, "Animate::initWithAnimation: argument Animation must be non-nullptr"},
        {"no frames", empty, "it has no frames"},
        {"zero units", zeroUnits, "delay units add up to nothing"},
        {"negative units", negativeUnits, "negative or not finite"},
        {"nan units", nanUnits, "negative or not finite"},
        {"negative delay", negativeDelay, "delay per unit is negative"},
        {"infinite delay", infiniteDelay, "delay per unit is negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture per case, so a message from an earlier case cannot satisfy this one.
        test::LogCapture log;
        EXPECT_EQ(Animate::create(c.animation), nullptr);
        EXPECT_TRUE(log.contains(c.logged)) << log.last();
    }
}

TEST_F(AnimateTest, ZeroDelayPerUnitShowsFirstAndLastFrames) {
    Animate* animate = Animate::create(animationOf({1.0f, 1.0f, 1.0f}, 0.0f));
    ASSERT_NE(animate, nullptr);
    // Three units of 0 s make a duration of 0, which the interval action holds at FLT_EPSILON. A
    // zero delay is thus playable, unlike a negative one.
    EXPECT_FLOAT_EQ(animate->getDuration(), FLT_EPSILON);
    Sprite* sprite = makeSprite();
    animate->startWithTarget(sprite);
    animate->update(0.0f);
    EXPECT_EQ(sprite->getSpriteFrame(), frames[0]);
    animate->update(1.0f);
    EXPECT_EQ(sprite->getSpriteFrame(), frames[2]);
}

TEST_F(AnimateTest, ATargetThatIsNotASpriteIsLeftAlone) {
    Animate* animate = Animate::create(animationOf({1.0f, 1.0f}, 0.1f));
    Node* node = Node::create();
    test::LogCapture log;
    animate->startWithTarget(node);
    EXPECT_TRUE(log.contains("Animate::startWithTarget error: the target is not a sprite"));
    // After the refused start there is no sprite to work on. These calls have no expectations of
    // their own: the test passes if they return normally.
    animate->update(0.5f);
    animate->update(1.0f);
    animate->stop();
}

TEST_F(AnimateTest, ReversePlaysCopiesBackwardsAndCloneStartsAfresh) {
    // Unequal units make the order visible: played backwards, the frame with 3 units comes first.
    Animation* animation = animationOf({1.0f, 3.0f}, 0.1f, 2);
    animation->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(animation);
    Animate* reversed = animate->reverse();
    ASSERT_NE(reversed, nullptr);
    const Vector<AnimationFrame*>& back = reversed->getAnimation()->getFrames();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back.at(0)->getSpriteFrame()->getRect().equals(frames[1]->getRect()));
    EXPECT_FLOAT_EQ(back.at(0)->getDelayUnits(), 3.0f);
    // The reversed animation has frame objects of its own, so changing one does not reach the
    // source animation.
    EXPECT_NE(back.at(0), animation->getFrames().at(1));
    EXPECT_EQ(reversed->getAnimation()->getLoops(), 2u);
    EXPECT_TRUE(reversed->getAnimation()->getRestoreOriginalFrame());
    // (1 + 3) * 0.1 s * 2 loops = 0.8 s in both directions.
    EXPECT_FLOAT_EQ(reversed->getDuration(), animate->getDuration());

    Animate* copy = animate->clone();
    ASSERT_NE(copy, nullptr);
    // The clone gets a new Animation, but its list holds the same frame objects as the source,
    // where reverse() makes copies.
    EXPECT_NE(copy->getAnimation(), animation);
    EXPECT_EQ(copy->getAnimation()->getFrames().at(0), animation->getFrames().at(0));
}

}  // namespace
}  // namespace lark
