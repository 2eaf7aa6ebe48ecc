// Trees never get deeper than kMaxNodeTreeDepth, and adding to a deep tree
// costs its depth, not more: every recursive walk stays within the stack.
#include <gtest/gtest.h>

#include <vector>

#include "lark/scene/Node.h"
#include "lark/scene/NodeTreeBounds.h"
#include "lark/scene/ProtectedNode.h"
#include "lark/scene/Scene.h"
#include "tests/scene/NodeTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

class NodeTreeDepthTest : public test::NodeFixture {
protected:
    // A chain of `levels` nodes (the top one included) hung below `top`; the
    // deepest node.
    static Node* chainBelow(Node* top, std::size_t levels) {
        Node* bottom = top;
        for (std::size_t i = 1; i < levels; ++i) {
            Node* next = Node::create();
            bottom->addChild(next);
            if (next->getParent() != bottom) {
                return bottom;
            }
            bottom = next;
        }
        return bottom;
    }

    static std::size_t levelOf(const Node* node) {
        std::size_t level = 0;
        for (; node != nullptr; node = node->getParent()) {
            ++level;
        }
        return level;
    }
};

TEST_F(NodeTreeDepthTest, AChainGrowsToTheBoundAndNoFurther) {
    test::LogCapture log;
    Node* root = Node::create();
    Node* bottom = chainBelow(root, kMaxNodeTreeDepth);
    ASSERT_EQ(levelOf(bottom), kMaxNodeTreeDepth);
    EXPECT_FALSE(log.contains("levels deep"));

    Node* extra = Node::create();
    bottom->addChild(extra);
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(bottom->getChildrenCount(), 0u);
    EXPECT_TRUE(
        log.contains("Node::addChild: the child's subtree would end 10241 levels deep; a tree holds at most "
                     "10240 levels"));
}

// Each way of making a tree too deep, and the legitimate one beside it.
TEST_F(NodeTreeDepthTest, ASubtreeIsMeasuredWholeWhenItIsAdopted) {
    struct Case {
        const char* name;
        std::size_t above;    // levels from the root to the adopting node
        std::size_t subtree;  // levels of the adopted subtree
        bool protectedChild;  // the subtree's deepest branch is a protected child
        bool adopted;
    };
    const std::size_t most = kMaxNodeTreeDepth;
    const std::vector<Case> cases = {
        {"fills the bound exactly", most / 2, most - most / 2, false, true},
        {"one level past", most / 2, most - most / 2 + 1, false, false},
        {"a deep subtree under a root", 1, most, false, false},
        {"a deep subtree under a root, fitting", 1, most - 1, false, true},
        {"deep through a protected child", most / 2, most - most / 2 + 1, true, false},
        {"protected, fitting", most / 2, most - most / 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        Node* parent = chainBelow(root, c.above);
        Node* subtree = nullptr;
        if (c.protectedChild) {
            auto* holder = ProtectedNode::create();
            // Shallow ordinary children, the deep branch protected.
            holder->addChild(Node::create());
            Node* branch = Node::create();
            chainBelow(branch, c.subtree - 1);
            holder->addProtectedChild(branch);
            subtree = holder;
        } else {
            subtree = Node::create();
            chainBelow(subtree, c.subtree);
        }
        parent->addChild(subtree);
        EXPECT_EQ(subtree->getParent() == parent, c.adopted);
    }
}

TEST_F(NodeTreeDepthTest, CyclesAreRefusedAtAnyDepth) {
    test::LogCapture log;
    Node* root = Node::create();
    Node* bottom = chainBelow(root, 300);
    // The root is the only parentless ancestor: the one that could close a cycle.
    bottom->addChild(root);
    bottom->addChild(bottom);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(bottom->getChildrenCount(), 0u);
    EXPECT_TRUE(log.contains("Node::addChild: a node cannot be added to itself or below itself"));
}

// The walks that recurse once per level (enter, visit, exit, cleanup, the
// colour cascade, enumerate) over the deepest tree adoption allows, and its
// destruction, all on the test's own stack.
TEST_F(NodeTreeDepthTest, TheDeepestTreeIsWalkedAndFreed) {
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    Node* top = Node::create();
    top->setCascadeOpacityEnabled(true);
    top->setName("n");
    scene->addChild(top);
    Node* bottom = top;
    for (std::size_t level = 3; level <= kMaxNodeTreeDepth; ++level) {
        Node* next = Node::create();
        next->setCascadeOpacityEnabled(true);
        next->setName("n");
        bottom->addChild(next);
        ASSERT_EQ(next->getParent(), bottom);
        bottom = next;
    }
    ASSERT_EQ(levelOf(bottom), kMaxNodeTreeDepth);
    EXPECT_TRUE(bottom->isRunning());
    director->mainLoop();
    top->setOpacity(128);
    EXPECT_EQ(bottom->getDisplayedOpacity(), 128);
    int found = 0;
    scene->enumerateChildren("//n", [&found](Node*) {
        ++found;
        return false;
    });
    EXPECT_EQ(found, static_cast<int>(kMaxNodeTreeDepth) - 1);
    const Vec2 world = bottom->convertToWorldSpace(Vec2(1.0f, 2.0f));
    EXPECT_FLOAT_EQ(world.x, 1.0f);
    bottom->retain();
    scene->removeChild(top, true);
    EXPECT_FALSE(bottom->isRunning());
    director->mainLoop();
    EXPECT_EQ(bottom->getReferenceCount(), 1u);
    bottom->release();
}

}  // namespace
}  // namespace lark
