/*
 * Plays tween actions through the fixture's action manager and checks which values reach the
 * target. A node that is also a tween delegate records each value with its key, and run() steps
 * the action until the manager drops it. The tests then compare the record with the expected
 * interpolation, or check that a target without the delegate interface is left unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lark/actions/ActionTween.h"
#include "tests/support/ActionTestSupport.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::TrackedNode;

// Node and delegate in one object: the action is handed a plain Node pointer and has to find the
// delegate interface on it.
class TweenedNode : public Node, public ActionTweenDelegate {
public:
    static TweenedNode* create() {
        auto* node = new TweenedNode();
        node->autorelease();
        return node;
    }

    void updateTweenAction(float value, const std::string& key) override {
        received.emplace_back(value, key);
    }

    std::vector<std::pair<float, std::string>> received;
};

class ActionTweenTest : public ActionFixture {
protected:
    // Runs the action to its end in quarter-second steps.
    void run(ActionTween* action, Node* node) {
        manager->addAction(action, node, false);
        // A one-second action takes five updates: the first applies progress 0, four more cover
        // the second. The bound of 8 keeps an action that does not end from hanging the test, and
        // the check below then fails.
        for (int i = 0; i < 8 && manager->getNumberOfRunningActionsInTarget(node) > 0; ++i) {
            manager->update(0.25f);
        }
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    }
};

TEST_F(ActionTweenTest, DeliversKeyAndValuesToTheDelegate) {
    struct Case {
        ActionTween* (*make)();
        std::vector<float> values;
    };
    // Captureless lambdas convert to function pointers, so each action is built inside the loop.
    // In the last case a quarter of the way is 0.1 + 0.6 * 0.25 = 0.25.
    const Case cases[] = {
        {[] { return ActionTween::create(1.0f, "width", 0.0f, 100.0f); }, {0, 25, 50, 75, 100}},
        {[] { return ActionTween::create(1.0f, "width", 0.0f, 100.0f)->reverse(); }, {100, 75, 50, 25, 0}},
        {[] { return ActionTween::create(1.0f, "width", 0.0f, 100.0f)->clone(); }, {0, 25, 50, 75, 100}},
        {[] { return ActionTween::create(1.0f, "width", 0.1f, 0.7f); }, {0.1f, 0.25f, 0.4f, 0.55f, 0.7f}},
    };
    for (const Case& c : cases) {
        TweenedNode* node = TweenedNode::create();
        ActionTween* action = c.make();
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->getKey(), "width");
        run(action, node);
        ASSERT_EQ(node->received.size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_FLOAT_EQ(node->received[i].first, c.values[i]) << i;
            EXPECT_EQ(node->received[i].second, "width");
        }
        // Compared without tolerance: in floats, from + (to - from) need not give back exactly
        // "to".
        EXPECT_EQ(node->received.back().first, c.values.back()) << "the end value is exact";
    }
}

TEST_F(ActionTweenTest, ATargetThatIsNoDelegateIsIgnored) {
    Node* node = TrackedNode::create();
    run(ActionTween::create(1.0f, "alpha", 0.0f, 1.0f), node);
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);
}

}  // namespace
}  // namespace lark
