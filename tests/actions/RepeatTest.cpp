/*
 * Checks how Repeat splits one progress value into equal passes of an inner action, by recording
 * the updates and stops that reach a probe. Progress is fed in by update, by step or through the
 * fixture's manager. Timed and instant inner actions are tested apart because they end
 * differently: a timed one gets a closing stop after its last pass, an instant one does not.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>

#include "lark/actions/ActionInstant.h"
#include "lark/actions/Hide.h"
#include "lark/actions/Repeat.h"
#include "lark/actions/Show.h"
#include "tests/support/ActionTestSupport.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::ProbeAction;
using test::TrackedNode;
using ::testing::ElementsAre;

// An instant action that counts what is done to it.
class ProbeInstant : public ActionInstant {
public:
    // The new object's reference is handed to the autorelease pool, so callers must not release it
    // and must retain it to keep it longer.
    static ProbeInstant* create() {
        auto* action = new ProbeInstant();
        action->autorelease();
        return action;
    }
    void update(float /*t*/) override { ++updates; }
    void stop() override {
        ++stops;
        ActionInstant::stop();
    }
    int updates = 0;
    int stops = 0;
};

class RepeatTest : public ActionFixture {};

TEST_F(RepeatTest, PassesCompleteAtTheirBoundariesAndAllAtTheEnd) {
    ProbeAction* inner = ProbeAction::create(1.0f);
    Repeat* repeat = Repeat::create(inner, 3);
    ASSERT_NE(repeat, nullptr);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3.0f);
    repeat->startWithTarget(TrackedNode::create());

    repeat->update(1.0f / 3.0f);
    // One third is exactly the first boundary, so a single update both finishes pass one at 1 and
    // opens pass two at 0.
    EXPECT_THAT(inner->updates, ElementsAre(1.0f, 0.0f));
    EXPECT_EQ(inner->stops, 1);
    EXPECT_FALSE(repeat->isDone());

    inner->updates.clear();
    repeat->update(1.0f);
    // The second and third passes complete; the inner action ends stopped.
    EXPECT_THAT(inner->updates, ElementsAre(1.0f, 1.0f));
    // The first pass gave one stop, so this update adds three for two passes: one each, plus the
    // closing stop of a timed action.
    EXPECT_EQ(inner->stops, 4);
    EXPECT_TRUE(repeat->isDone());
}

TEST_F(RepeatTest, ProgressWithinAPassIsScaledToThePass) {
    // Whether the pass was entered by this update or an earlier one, the
    // inner action sees the same progress within the pass.
    struct Case {
        float t;
        float innerProgress;
    };
    // Inner progress is t times 3 less the passes already done: 0.5 gives 1.5, so 0.5 into the
    // second pass, and 0.6 gives 1.8, still in that pass. The values rise because one Repeat is
    // driven through them all.
    const Case cases[] = {{0.1f, 0.3f}, {0.5f, 0.5f}, {0.6f, 0.8f}, {0.9f, 0.7f}};
    ProbeAction* inner = ProbeAction::create(1.0f);
    Repeat* repeat = Repeat::create(inner, 3);
    repeat->startWithTarget(TrackedNode::create());
    for (const Case& c : cases) {
        repeat->update(c.t);
        ASSERT_FALSE(inner->updates.empty());
        EXPECT_NEAR(inner->updates.back(), c.innerProgress, 1e-5f) << c.t;
    }
}

TEST_F(RepeatTest, SteppedByTheManagerEndsWithTheLastPass) {
    ProbeAction* inner = ProbeAction::create(1.0f);
    Node* node = TrackedNode::create();
    manager->addAction(Repeat::create(inner, 2), node, false);
    // The first update only starts the clock, so four of them reach 1.5 s of the 2 s total and a
    // fifth is needed to finish.
    for (int i = 0; i < 4; ++i) {
        manager->update(0.5f);
    }
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    manager->update(0.5f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_THAT(inner->updates, ElementsAre(0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f));
}

TEST_F(RepeatTest, InstantActionMakesEveryPassOnTheFirstStep) {
    ProbeInstant* inner = ProbeInstant::create();
    Repeat* repeat = Repeat::create(inner, 4);
    EXPECT_FLOAT_EQ(repeat->getDuration(), FLT_EPSILON);
    repeat->startWithTarget(TrackedNode::create());
    repeat->step(0.016f);
    EXPECT_EQ(inner->updates, 4);
    // Stopped between passes only, never at the end.
    EXPECT_EQ(inner->stops, 4);
    EXPECT_TRUE(repeat->isDone());
}

TEST_F(RepeatTest, CloneAndReverseKeepTheCount) {
    Node* node = TrackedNode::create();
    node->setVisible(true);
    Repeat* repeat = Repeat::create(Show::create(), 2);
    Repeat* clone = repeat->clone();
    Repeat* reverse = repeat->reverse();
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(reverse, nullptr);
    EXPECT_NE(clone->getInnerAction(), repeat->getInnerAction());
    EXPECT_NE(dynamic_cast<Hide*>(reverse->getInnerAction()), nullptr);
    reverse->startWithTarget(node);
    // A zero step is enough, since both passes of an instant action run on the first step; the
    // node began visible, so its being hidden shows that the reversed action ran.
    reverse->step(0.0f);
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(reverse->isDone());
    EXPECT_EQ(Repeat::create(nullptr, 3), nullptr);
}

TEST_F(RepeatTest, SetInnerActionKeepsDurationAndInstantFlag) {
    Repeat* repeat = Repeat::create(ProbeAction::create(1.0f), 2);
    ProbeAction* replacement = ProbeAction::create(5.0f);
    repeat->setInnerAction(replacement);
    EXPECT_EQ(repeat->getInnerAction(), replacement);
    // The duration was fixed at creation as 1 s times 2; a 5 s replacement does not make it 10.
    EXPECT_FLOAT_EQ(repeat->getDuration(), 2.0f);
    repeat->setInnerAction(nullptr);
    repeat->startWithTarget(TrackedNode::create());
    repeat->update(1.0f);  // nothing left to run, and no crash
    repeat->stop();
}

}  // namespace
}  // namespace lark
