// Composite actions given new inner actions, or a new forced target, from
// inside their own step (as a call-function action among their inner
// actions does): they start again on their target and run the new inner
// actions; what they were stepping is never used once it was let go.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lark/actions/EaseRateActions.h"
#include "lark/actions/Repeat.h"
#include "lark/actions/RepeatForever.h"
#include "lark/actions/ReverseTime.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/Spawn.h"
#include "lark/actions/Speed.h"
#include "lark/actions/TargetedAction.h"
#include "tests/support/ActionTestSupport.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::ProbeAction;
using test::TrackedNode;

class CompositeReinitTest : public ActionFixture {};

// What a call-function action's script does runs while deletions are held,
// as the script host holds them: what it lets go waits for the drain.
template <typename F>
void asScript(F&& work) {
    Ref::holdDeletions();
    work();
    Ref::endDeletionHold();
}

struct ReinitCase {
    std::string name;
    // The composite around `first`.
    std::function<Action*(ProbeAction* first)> make;
    // Gives the composite `replacement` as its inner action.
    std::function<void(Action* composite, ProbeAction* replacement)> reinit;
};

TEST_F(CompositeReinitTest, AReinitialisationFromInsideTheStepRunsTheNewInnerAction) {
    const ReinitCase cases[] = {
        {"RepeatForever", [](ProbeAction* first) { return RepeatForever::create(first); },
         [](Action* c, ProbeAction* r) { static_cast<RepeatForever*>(c)->setInnerAction(r); }},
        {"Speed", [](ProbeAction* first) { return Speed::create(first, 1.0f); },
         [](Action* c, ProbeAction* r) { static_cast<Speed*>(c)->setInnerAction(r); }},
        {"EaseIn", [](ProbeAction* first) { return EaseIn::create(first, 2.0f); },
         [](Action* c, ProbeAction* r) { static_cast<EaseIn*>(c)->initWithAction(r, 2.0f); }},
        {"Repeat", [](ProbeAction* first) { return Repeat::create(first, 3); },
         [](Action* c, ProbeAction* r) { static_cast<Repeat*>(c)->initWithAction(r, 2); }},
        {"ReverseTime",
         [](ProbeAction* first) {
             return createAutoreleased<ReverseTime>(&ReverseTime::initWithAction,
                                                    static_cast<FiniteTimeAction*>(first));
         },
         [](Action* c, ProbeAction* r) { static_cast<ReverseTime*>(c)->initWithAction(r); }},
        {"Spawn",
         [](ProbeAction* first) { return Spawn::createWithTwoActions(first, ProbeAction::create(1.0f)); },
         [](Action* c, ProbeAction* r) {
             static_cast<Spawn*>(c)->initWithTwoActions(r, ProbeAction::create(0.5f));
         }},
        {"Sequence of three",
         [](ProbeAction* first) {
             return Sequence::create(first, ProbeAction::create(0.5f), ProbeAction::create(0.5f));
         },
         [](Action* c, ProbeAction* r) {
             static_cast<Sequence*>(c)->initWithTwoActions(r, ProbeAction::create(0.5f));
         }},
    };
    for (const ReinitCase& c : cases) {
        Node* node = TrackedNode::create();
        node->retain();
        ProbeAction* first = ProbeAction::create(1.0f);
        bool firstGone = false;
        first->destroyed = &firstGone;
        Action* composite = c.make(first);
        ASSERT_NE(composite, nullptr) << c.name;
        ProbeAction* replacement = ProbeAction::create(0.5f);
        replacement->retain();
        int reinitialisations = 0;
        // The inner action, stepped or updated by the composite, gives the
        // composite its replacement from inside that call.
        first->onUpdate = [&](ProbeAction* self) {
            if (reinitialisations == 0 && !self->updates.empty() && self->updates.back() > 0.0f) {
                ++reinitialisations;
                asScript([&] { c.reinit(composite, replacement); });
            }
        };
        manager->addAction(composite, node, false);
        drainPool();
        for (int frame = 0; frame < 4; ++frame) {
            manager->update(0.1f);
        }
        ASSERT_EQ(reinitialisations, 1) << c.name;
        // The first inner action went when nothing held it any more; the
        // frames after it ran the replacement on the composite's node.
        drainPool();
        EXPECT_TRUE(firstGone) << c.name;
        const std::size_t updatesBefore = replacement->updates.size();
        for (int frame = 0; frame < 3; ++frame) {
            manager->update(0.1f);
        }
        EXPECT_GT(replacement->updates.size(), updatesBefore)
            << c.name << ": the new inner action does not run";
        EXPECT_EQ(replacement->getOriginalTarget(), node) << c.name;
        manager->removeAllActions();
        replacement->release();
        node->release();
        drainPool();
    }
}

// A sequence whose first child gives it other children while the
// sequence's update is still handing the turn to its second child: that
// update goes no further, and the next frames run the new children.
TEST_F(CompositeReinitTest, ASequenceReinitialisedByItsChildGoesNoFurtherInThatUpdate) {
    Node* node = TrackedNode::create();
    node->retain();
    ProbeAction* first = ProbeAction::create(0.2f);
    ProbeAction* second = ProbeAction::create(0.2f);
    Sequence* sequence = Sequence::createWithTwoActions(first, second);
    ProbeAction* next = ProbeAction::create(0.2f);
    next->retain();
    bool done = false;
    first->onUpdate = [&](ProbeAction* self) {
        if (!done && self->updates.back() == 1.0f) {
            done = true;
            asScript([&] { sequence->initWithTwoActions(next, ProbeAction::create(0.2f)); });
        }
    };
    manager->addAction(sequence, node, false);
    manager->update(0.0f);
    manager->update(0.3f);  // past the split: the first child ends, which re-initialises
    ASSERT_TRUE(done);
    EXPECT_TRUE(second->updates.empty()) << "the old second child ran after the sequence was re-initialised";
    drainPool();
    manager->update(0.1f);
    manager->update(0.05f);
    EXPECT_FALSE(next->updates.empty());
    EXPECT_EQ(next->getTarget(), node);
    manager->removeAllActions();
    next->release();
    node->release();
}

// The node first targeted is held by the action alone: once another is
// forced from inside the inner action's update, the inner action goes on
// with the new node only, and the first one goes.
TEST_F(CompositeReinitTest, ANewForcedTargetTakesTheInnerActionWithIt) {
    Node* node = TrackedNode::create();
    node->retain();
    bool firstGone = false;
    Node* firstTarget = TrackedNode::create(&firstGone);
    Node* moved = TrackedNode::create();
    moved->retain();
    ProbeAction* inner = ProbeAction::create(1.0f);
    TargetedAction* targeted = TargetedAction::create(firstTarget, inner);
    manager->addAction(targeted, node, false);
    drainPool();
    ASSERT_FALSE(firstGone);
    inner->onUpdate = [&](ProbeAction*) {
        if (inner->getTarget() != moved) {
            asScript([&] { targeted->setForcedTarget(moved); });
        }
    };
    manager->update(0.0f);
    manager->update(0.1f);
    EXPECT_FALSE(firstGone) << "deleted while the script that let it go still ran";
    drainPool();
    EXPECT_TRUE(firstGone);
    manager->update(0.1f);
    EXPECT_EQ(inner->getTarget(), moved);
    manager->removeAllActions();
    moved->release();
    node->release();
}

}  // namespace
}  // namespace lark
