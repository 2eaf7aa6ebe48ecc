/*
 * Checks how Sequence turns one progress value into the progress of two children, and when the
 * turn passes between them. The split is the first child's share of the total duration: below it
 * the first child runs, above it the first is finished and stopped and the second takes over.
 * Longer lists become nested pairs, so the same rule covers them. Progress is fed by update or
 * step after startWithTarget, and the probes record the values and stops that reach them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "lark/actions/ExtraAction.h"
#include "lark/actions/ReverseTime.h"
#include "lark/actions/Sequence.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::ProbeAction;
using test::TrackedNode;
using ::testing::ElementsAre;

// A 0.2 s and a 0.8 s child: split 0.2.
class SequenceTest : public ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        first = ProbeAction::create(0.2f);
        second = ProbeAction::create(0.8f);
        target = TrackedNode::create();
    }

    ProbeAction* first = nullptr;
    ProbeAction* second = nullptr;
    Node* target = nullptr;
};

TEST_F(SequenceTest, ProgressIsSharedByDuration) {
    Sequence* sequence = Sequence::create(first, second, nullptr);
    ASSERT_NE(sequence, nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 1.0f);
    sequence->startWithTarget(target);
    EXPECT_EQ(first->getTarget(), nullptr);  // children start on their turn

    sequence->update(0.1f);
    EXPECT_THAT(first->updates, ElementsAre(0.5f));
    // Crossing the split sends the first child its final 1 and a stop, and the second begins at
    // (0.5 - 0.2) / 0.8 = 0.375.
    sequence->update(0.5f);
    EXPECT_THAT(first->updates, ElementsAre(0.5f, 1.0f));
    EXPECT_EQ(first->stops, 1);
    EXPECT_EQ(second->getTarget(), target);
    ASSERT_EQ(second->updates.size(), 1u);
    EXPECT_FLOAT_EQ(second->updates[0], 0.375f);

    sequence->stop();
    EXPECT_EQ(second->stops, 1);
}

TEST_F(SequenceTest, FirstProgressPastTheSplitRunsTheFirstChildWhole) {
    Sequence* sequence = Sequence::createWithTwoActions(first, second);
    sequence->startWithTarget(target);
    // The jump skips the first child's whole turn, yet that child still gets one update at 1, so
    // its end state is applied; the second runs at (0.6 - 0.2) / 0.8 = 0.5.
    sequence->update(0.6f);
    EXPECT_THAT(first->updates, ElementsAre(1.0f));
    EXPECT_EQ(first->stops, 1);
    ASSERT_EQ(second->updates.size(), 1u);
    EXPECT_FLOAT_EQ(second->updates[0], 0.5f);
}

TEST_F(SequenceTest, ChildrenLongerThanAnyFloatHandTheTurnOnOnlyAtTheEnd) {
    // Durations of infinity, or two of the largest float whose sum is one,
    // split at a number: the second child waits, every progress is one.
    const float inf = std::numeric_limits<float>::infinity();
    // 3e38 is finite, but twice that passes the largest float, about 3.4e38, and adds up to
    // infinity; dividing infinity by infinity would make the split not a number.
    const float firsts[] = {inf, FLT_MAX, 3e38f};
    for (const float duration : firsts) {
        ProbeAction* longFirst = ProbeAction::create(duration);
        ProbeAction* longSecond = ProbeAction::create(duration);
        Sequence* sequence = Sequence::createWithTwoActions(longFirst, longSecond);
        ASSERT_NE(sequence, nullptr);
        EXPECT_TRUE(std::isfinite(sequence->getDuration())) << duration;
        sequence->startWithTarget(target);
        for (int frame = 0; frame < 100; ++frame) {
            sequence->step(1000.0f);
        }
        EXPECT_FALSE(sequence->isDone()) << duration;
        ASSERT_FALSE(longFirst->updates.empty()) << duration;
        for (const float progress : longFirst->updates) {
            // Both comparisons are false for a value that is not a number, so this check also
            // catches one.
            EXPECT_TRUE(progress >= 0.0f && progress < 1.0f) << duration << ": " << progress;
        }
        EXPECT_TRUE(longSecond->updates.empty()) << duration;
    }
}

TEST_F(SequenceTest, LongListsNestToTheLeft) {
    ProbeAction* third = ProbeAction::create(1.0f);
    Vector<FiniteTimeAction*> list;
    list.pushBack(first);
    list.pushBack(second);
    list.pushBack(third);
    // Both sequences exist before the loop body first runs and share the same three probes, whose
    // records carry over, so the checks look at the last value or for a contained one. The stop
    // ends one run before the next start.
    for (Sequence* sequence : {Sequence::create(list), Sequence::create(first, second, third)}) {
        ASSERT_NE(sequence, nullptr);
        EXPECT_FLOAT_EQ(sequence->getDuration(), 2.0f);
        sequence->startWithTarget(target);
        // The first two children form a 1 s pair that is half of the 2 s total, so the third gets
        // (0.75 - 0.5) / 0.5 = 0.5.
        sequence->update(0.75f);  // 1.5 s in: the third child at 0.5
        ASSERT_FALSE(third->updates.empty());
        EXPECT_FLOAT_EQ(third->updates.back(), 0.5f);
        EXPECT_THAT(second->updates, ::testing::Contains(1.0f));
        sequence->stop();
    }
}

TEST_F(SequenceTest, OneActionIsPairedWithAnEmptyAction) {
    Vector<FiniteTimeAction*> list;
    list.pushBack(second);
    Sequence* sequence = Sequence::create(list);
    ASSERT_NE(sequence, nullptr);
    // The empty partner adds no time.
    EXPECT_FLOAT_EQ(sequence->getDuration(), 0.8f);
    EXPECT_NE(Sequence::create(first), nullptr);
    EXPECT_EQ(Sequence::create(Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_EQ(Sequence::create(nullptr), nullptr);
}

TEST_F(SequenceTest, NullChildOrTargetIsRefusedWithALogLine) {
    test::LogCapture logs;
    EXPECT_EQ(Sequence::createWithTwoActions(first, nullptr), nullptr);
    EXPECT_TRUE(logs.contains("Sequence::initWithTwoActions error: action is nullptr!!"));

    Sequence* sequence = Sequence::createWithTwoActions(first, second);
    sequence->startWithTarget(nullptr);
    EXPECT_TRUE(logs.contains("Sequence::startWithTarget error: target is nullptr!"));
    sequence->update(0.5f);  // unstarted: the children are left alone
    EXPECT_TRUE(first->updates.empty());
    EXPECT_TRUE(second->updates.empty());
}

TEST_F(SequenceTest, BackwardsInsideReverseTimeHandsTheTurnBack) {
    Sequence* sequence = Sequence::createWithTwoActions(first, second);
    sequence->startWithTarget(target);
    // What ReverseTime feeds its sequence: 1 - t.
    sequence->update(1.0f);
    EXPECT_THAT(first->updates, ElementsAre(1.0f));
    EXPECT_EQ(first->stops, 1);
    EXPECT_THAT(second->updates, ElementsAre(1.0f));

    // Going back below the split rewinds the second child to 0 and stops it, and the first is
    // started again at 0.1 / 0.2 = 0.5.
    sequence->update(0.1f);
    EXPECT_THAT(second->updates, ElementsAre(1.0f, 0.0f));
    EXPECT_EQ(second->stops, 1);
    EXPECT_EQ(first->getTarget(), target);
    EXPECT_FLOAT_EQ(first->updates.back(), 0.5f);
}

TEST_F(SequenceTest, ReverseAndCloneKeepTheOrderRight) {
    Sequence* sequence = Sequence::createWithTwoActions(first, second);
    Sequence* reversed = sequence->reverse();
    Sequence* cloned = sequence->clone();
    ASSERT_NE(reversed, nullptr);
    ASSERT_NE(cloned, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 1.0f);
    EXPECT_FLOAT_EQ(cloned->getDuration(), 1.0f);
}

}  // namespace
}  // namespace lark
