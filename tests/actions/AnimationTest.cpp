// Animation and AnimationFrame: totals and durations, frames replaced
// without a new total, clones that share or copy, and frames that cannot
// be added.
#include <gtest/gtest.h>

#include "tests/actions/AnimationTestSupport.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using AnimationTest = test::AnimationGLTest;

// The third argument is the loop count, which the duration leaves out: three frames of one unit at
// 0.1 s give 0.3 s, not 0.6 s, although the animation loops twice.
TEST_F(AnimationTest, SpriteFramesLastOneUnitEach) {
    Vector<SpriteFrame*> sprites{frames[0], frames[1], frames[2]};
    Animation* animation = Animation::createWithSpriteFrames(sprites, 0.1f, 2);
    ASSERT_NE(animation, nullptr);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.3f);
    EXPECT_EQ(animation->getLoops(), 2u);
    ASSERT_EQ(animation->getFrames().size(), 3u);
    EXPECT_EQ(animation->getFrames().at(1)->getSpriteFrame(), frames[1]);
    EXPECT_TRUE(animation->getFrames().at(1)->getUserInfo().empty());

    // An animation made with no arguments still plays once, but its zero delay per unit means that
    // frames added to it take no time until a delay is set.
    Animation* plain = Animation::create();
    EXPECT_EQ(plain->getLoops(), 1u);
    EXPECT_FLOAT_EQ(plain->getDelayPerUnit(), 0.0f);
}

TEST_F(AnimationTest, TotalComesFromTheFramesAndSetFramesKeepsIt) {
    // The units add up to 1 + 2 + 0.5 = 3.5, and 3.5 * 0.2 s gives the 0.7 s expected below.
    Animation* animation = animationOf({1.0f, 2.0f, 0.5f}, 0.2f);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.5f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.7f);
    // The new frame lasts 9 units, so a recomputed total would give 9 * 0.2 = 1.8 s. The duration
    // staying at 0.7 s shows that setFrames swaps the list and keeps the old total.
    Vector<AnimationFrame*> one{AnimationFrame::create(frames[3], 9.0f, ValueMap())};
    animation->setFrames(one);
    EXPECT_EQ(animation->getFrames().size(), 1u);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.7f);
}

TEST_F(AnimationTest, ClonesShareFramesWhileFrameClonesCopyTheirSpriteFrame) {
    ValueMap info{{"sound", Value("step")}};
    // Only the first frame gets the user info; animationOf fills in an empty map for the second.
    Animation* animation = animationOf({1.0f, 2.0f}, 0.1f, 4, {info});
    animation->setRestoreOriginalFrame(true);
    Animation* copy = animation->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, animation);
    // Comparing pointers shows that both animations hold the same frame object, so a change made
    // to a frame through one is seen through the other.
    EXPECT_EQ(copy->getFrames().at(0), animation->getFrames().at(0));
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getLoops(), 4u);
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.3f);

    AnimationFrame* frame = animation->getFrames().at(0);
    AnimationFrame* frameCopy = frame->clone();
    ASSERT_NE(frameCopy, nullptr);
    // Cloning a frame goes one level deeper than cloning an animation: the sprite frame is a new
    // object with an equal rect.
    EXPECT_NE(frameCopy->getSpriteFrame(), frame->getSpriteFrame());
    EXPECT_TRUE(frameCopy->getSpriteFrame()->getRect().equals(frame->getSpriteFrame()->getRect()));
    EXPECT_FLOAT_EQ(frameCopy->getDelayUnits(), 1.0f);
    EXPECT_EQ(frameCopy->getUserInfo().at("sound").asString(), "step");
    // getUserInfo gives access to the map inside the frame, so this writes to the copy. The
    // original must still say "step".
    frameCopy->getUserInfo()["sound"] = Value("jump");
    EXPECT_EQ(frame->getUserInfo().at("sound").asString(), "step");
}

TEST_F(AnimationTest, FramesFromFilesAndTextures) {
    Animation* animation = Animation::create();
    animation->addSpriteFrameWithFile(test::fixturePath("animations/sheets/walk.png"));
    animation->addSpriteFrameWithTexture(texture, Rect(8, 0, 8, 8));
    ASSERT_EQ(animation->getFrames().size(), 2u);
    // A frame made from a file covers the whole image, here 32 x 8, while the texture form keeps
    // the rect it is given.
    EXPECT_TRUE(animation->getFrames().at(0)->getSpriteFrame()->getRect().equals(Rect(0, 0, 32, 8)));
    EXPECT_TRUE(animation->getFrames().at(1)->getSpriteFrame()->getRect().equals(Rect(8, 0, 8, 8)));
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 2.0f);

    // The capture has to exist before the refused calls, since it is asked afterwards for what
    // they logged.
    test::LogCapture log;
    animation->addSpriteFrameWithFile("no/such/image.png");
    EXPECT_TRUE(log.contains("Animation::addSpriteFrameWithFile error: no texture from no/such/image.png"));
    animation->addSpriteFrameWithTexture(nullptr, Rect(0, 0, 1, 1));
    animation->addSpriteFrame(nullptr);
    EXPECT_TRUE(log.contains("Animation::addSpriteFrameWithTexture error"));
    // This text cannot match the message of addSpriteFrameWithTexture, where "With" follows the
    // shared beginning, so each refusal is checked separately.
    EXPECT_TRUE(log.contains("Animation::addSpriteFrame error"));
    EXPECT_EQ(animation->getFrames().size(), 2u);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 2.0f);
}

}  // namespace
}  // namespace lark
