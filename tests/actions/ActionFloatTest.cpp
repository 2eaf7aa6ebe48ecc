/*
 * Checks the action that hands a callback a number moving between two ends. The callbacks push
 * into a local vector captured by reference, so each test sees the values in the order they were
 * delivered, whether it calls update itself or lets the manager do it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lark/actions/ActionFloat.h"
#include "tests/support/ActionTestSupport.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::TrackedNode;

class ActionFloatTest : public ActionFixture {};

TEST_F(ActionFloatTest, CallsBackWithTheValueAtEachProgress) {
    struct Case {
        float from;
        float to;
        float t;
        float value;
    };
    // The row from 0.1 to 0.7 is there for rounding: adding the scaled difference to the start may
    // miss 0.7 by a bit, so progress 1 is compared exactly and the others approximately. The last
    // row runs downwards through zero.
    const Case cases[] = {
        {10.0f, 20.0f, 0.0f, 10.0f}, {10.0f, 20.0f, 0.25f, 12.5f}, {10.0f, 20.0f, 1.0f, 20.0f},
        {0.1f, 0.7f, 1.0f, 0.7f},    {5.0f, -5.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        std::vector<float> values;
        ActionFloat* action =
            ActionFloat::create(1.0f, c.from, c.to, [&values](float v) { values.push_back(v); });
        action->startWithTarget(TrackedNode::create());
        action->update(c.t);
        ASSERT_EQ(values.size(), 1u);
        if (c.t == 1.0f) {
            EXPECT_EQ(values[0], c.to) << "progress 1 gives exactly the end value";
        } else {
            EXPECT_FLOAT_EQ(values[0], c.value);
        }
    }
}

TEST_F(ActionFloatTest, CloneRepeatsAndReverseExchangesTheEnds) {
    std::vector<float> values;
    ActionFloat* action = ActionFloat::create(2.0f, 1.0f, 3.0f, [&values](float v) { values.push_back(v); });
    ActionFloat* clone = action->clone();
    ActionFloat* reverse = action->reverse();
    // Both share the callback and the vector, so the order of this list decides the result: the
    // clone ends at 3, then the reverse at 1.
    for (ActionFloat* a : {clone, reverse}) {
        EXPECT_FLOAT_EQ(a->getDuration(), 2.0f);
        a->startWithTarget(TrackedNode::create());
        a->update(1.0f);
    }
    EXPECT_EQ(values, (std::vector<float>{3.0f, 1.0f}));
}

TEST_F(ActionFloatTest, RunsThroughTheManagerAndToleratesNoCallback) {
    std::vector<float> values;
    Node* node = TrackedNode::create();
    manager->addAction(ActionFloat::create(1.0f, 0.0f, 4.0f, [&values](float v) { values.push_back(v); }),
                       node, false);
    manager->addAction(ActionFloat::create(1.0f, 0.0f, 4.0f, nullptr), node, false);
    // The first update only starts the clock, so three of half a second give progress 0, 0.5 and
    // 1. The action without a callback must run out and be removed too.
    for (int i = 0; i < 3; ++i) {
        manager->update(0.5f);
    }
    EXPECT_EQ(values, (std::vector<float>{0.0f, 2.0f, 4.0f}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

}  // namespace
}  // namespace lark
