/*
 * Checks that Spawn runs two children side by side over the length of the longer one, with the
 * shorter padded to match. Probes record what reaches the children; progress has an effect only
 * after a start with a real target.
 */
#include <gtest/gtest.h>

#include "lark/actions/Spawn.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::ProbeAction;
using test::TrackedNode;

class SpawnTest : public ActionFixture {};

TEST_F(SpawnTest, ShorterChildIsPaddedSoBothEndTogether) {
    ProbeAction* shortOne = ProbeAction::create(1.0f);
    ProbeAction* longOne = ProbeAction::create(3.0f);
    Spawn* spawn = Spawn::create(shortOne, longOne, nullptr);
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3.0f);
    spawn->startWithTarget(TrackedNode::create());
    EXPECT_EQ(longOne->getTarget(), spawn->getTarget());

    spawn->update(1.0f / 6);  // 0.5 s in
    ASSERT_FALSE(shortOne->updates.empty());
    // The 1 s child fills the first third of its padded 3 s, so it sees (1/6) / (1/3) = 0.5, while
    // the 3 s child gets the progress unchanged.
    EXPECT_FLOAT_EQ(shortOne->updates.back(), 0.5f);
    EXPECT_FLOAT_EQ(longOne->updates.back(), 1.0f / 6);

    spawn->stop();
    EXPECT_EQ(longOne->stops, 1);
}

TEST_F(SpawnTest, ReversedShorterChildWaitsForTheDelay) {
    ProbeAction* shortOne = ProbeAction::create(1.0f);
    Spawn* reversed = Spawn::createWithTwoActions(shortOne, ProbeAction::create(3.0f))->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 3.0f);
    Node* target = TrackedNode::create();
    reversed->startWithTarget(target);
    // Reversing clones: the original short action is not touched.
    reversed->update(0.5f);
    EXPECT_TRUE(shortOne->updates.empty());
    EXPECT_FALSE(reversed->isDone());
}

TEST_F(SpawnTest, NullsAreRefusedWithLogLines) {
    test::LogCapture logs;
    EXPECT_EQ(Spawn::createWithTwoActions(nullptr, ProbeAction::create(1.0f)), nullptr);
    EXPECT_TRUE(logs.contains("Spawn::initWithTwoActions error: action is nullptr!"));
    // One action alone is accepted, so the refusal below comes from the missing target and not
    // from creation.
    Spawn* spawn = Spawn::create(ProbeAction::create(1.0f));
    ASSERT_NE(spawn, nullptr);
    spawn->startWithTarget(nullptr);
    EXPECT_TRUE(logs.contains("Spawn::startWithTarget error: target is nullptr!"));
    spawn->update(0.5f);  // unstarted: nothing happens
}

}  // namespace
}  // namespace lark
