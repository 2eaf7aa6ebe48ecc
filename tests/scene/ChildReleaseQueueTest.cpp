// Dying parents hand their children to one release loop: the children die
// in list order after their parent, their own children after them, and the
// stack stays flat however deep the tree, through ordinary and protected
// child lists alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/Vector.h"
#include "lark/scene/ChildReleaseQueue.h"
#include "lark/scene/Node.h"
#include "lark/scene/ProtectedNode.h"
#include "tests/scene/NodeTestSupport.h"

namespace lark {
namespace {

using ::testing::ElementsAre;

// What the probes saw as they died: their names in order and the span of
// stack their destructors ran in.
struct Deaths {
    std::vector<std::string> names;
    std::uintptr_t lowestFrame = UINTPTR_MAX;
    std::uintptr_t highestFrame = 0;

    std::uintptr_t stackSpan() const { return highestFrame - lowestFrame; }
};

class DyingProbe : public ProtectedNode {
public:
    DyingProbe(std::string name, Deaths* deaths) : _label(std::move(name)), _deaths(deaths) {}

    ~DyingProbe() override {
        const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        _deaths->lowestFrame = std::min(_deaths->lowestFrame, frame);
        _deaths->highestFrame = std::max(_deaths->highestFrame, frame);
        _deaths->names.push_back(_label);
    }

private:
    std::string _label;
    Deaths* _deaths;
};

class ChildReleaseQueueTest : public test::NodeFixture {
protected:
    // A probe held by its parent alone (or, without a parent, by the caller).
    DyingProbe* probe(const std::string& name, ProtectedNode* parent = nullptr, bool asProtected = false) {
        auto* node = new DyingProbe(name, &deaths);
        if (parent != nullptr) {
            if (asProtected) {
                parent->addProtectedChild(node);
            } else {
                parent->addChild(node);
            }
            node->release();
        }
        return node;
    }

    Deaths deaths;
};

TEST_F(ChildReleaseQueueTest, ChildrenDieInListOrderAndTheirChildrenAfterThem) {
    DyingProbe* root = probe("root");
    DyingProbe* a = probe("a", root);
    probe("b", root);
    probe("p", root, true);
    probe("a1", a);
    probe("a2", a, true);

    root->release();
    // The protected children go first: the protected node gives them up
    // before the node gives up its ordinary children.
    EXPECT_THAT(deaths.names, ElementsAre("root", "p", "a", "b", "a2", "a1"));
}

TEST_F(ChildReleaseQueueTest, TheListIsEmptiedAndChildrenHeldElsewhereSurvive) {
    Node* kept = Node::create();
    kept->retain();
    Vector<Node*> children;
    children.pushBack(kept);
    children.pushBack(probe("gone", nullptr));
    children.at(1)->release();

    ChildReleaseQueue::releaseChildren(children);
    EXPECT_TRUE(children.empty());
    EXPECT_THAT(deaths.names, ElementsAre("gone"));
    // Ours and the autorelease pool's.
    EXPECT_EQ(kept->getReferenceCount(), 2u);
    kept->release();
}

TEST_F(ChildReleaseQueueTest, ADeepTreeThroughBothListsDiesOnAFlatStack) {
    // Protected links above, ordinary ones below.
    constexpr int kDepth = 1200;
    DyingProbe* root = probe("root");
    DyingProbe* tip = root;
    for (int i = 0; i < kDepth; ++i) {
        tip = probe("level", tip, i < kDepth / 2);
    }
    root->release();

    ASSERT_EQ(deaths.names.size(), static_cast<std::size_t>(kDepth + 1));
    // Destructors nested one inside the other would take kilobytes of stack
    // per level; from one loop they all run at the same depth.
    EXPECT_LT(deaths.stackSpan(), 64u * 1024u);
}

TEST_F(ChildReleaseQueueTest, AProtectedNodeDyingCleansUpItsProtectedChildrenOnce) {
    auto* owner = new ProtectedNode();
    test::JournalNode* part = test::JournalNode::create("part", &journal);
    test::JournalNode* inner = test::JournalNode::create("inner", &journal);
    part->addChild(inner);
    owner->addProtectedChild(part);
    owner->release();
    EXPECT_THAT(journal, ElementsAre("part.cleanup", "inner.cleanup"));
}

}  // namespace
}  // namespace lark
