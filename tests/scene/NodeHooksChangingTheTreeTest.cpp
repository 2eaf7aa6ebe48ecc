// Life-cycle hooks that change the tree under the walk that calls them: a
// child whose onEnter or onExit takes its parent (held by nothing but its
// own parent) out of the tree, adds itself elsewhere, or brings back a
// sibling that a removal already took out. Every node stays alive while an
// operation of the engine still uses it, each hook runs once, and the tree
// ends as the hooks left it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/Node.h"
#include "lark/scene/ProtectedNode.h"
#include "tests/scene/NodeTestSupport.h"

namespace lark {
namespace {

// A node whose life-cycle overrides run code before or after the node's own
// work, as a script subclass does around `this._super()`; counts its calls.
class HookNode : public Node {
public:
    using Hook = std::function<void(HookNode*)>;

    static HookNode* create() {
        auto* node = new HookNode();
        node->autorelease();
        return node;
    }

    void onEnter() override {
        ++enters;
        run(beforeEnter);
        Node::onEnter();
        run(afterEnter);
    }
    void onEnterTransitionDidFinish() override {
        ++didFinishes;
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        ++didStarts;
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        ++exits;
        run(beforeExit);
        Node::onExit();
    }
    void cleanup() override {
        ++cleanups;
        Node::cleanup();
    }

    Hook beforeEnter;
    Hook afterEnter;
    Hook beforeExit;
    int enters = 0;
    int didFinishes = 0;
    int didStarts = 0;
    int exits = 0;
    int cleanups = 0;

private:
    void run(Hook& hook) {
        if (hook) {
            // Once: a hook that runs again is what the counts must show.
            Hook once = std::move(hook);
            hook = nullptr;
            once(this);
        }
    }
};

class NodeHooksChangingTheTreeTest : public test::NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        root = Node::create();
        root->retain();
        root->onEnter();
        root->onEnterTransitionDidFinish();
    }
    void TearDown() override {
        root->onExit();
        root->release();
        NodeFixture::TearDown();
    }

    // A node held by nothing but its parent (the pool has let go of it), and
    // a flag that reads false once it died.
    Node* heldByItsParentOnly(Node* parent, Node* node, std::shared_ptr<const bool>* alive) {
        parent->addChild(node);
        *alive = node->getLifeFlag();
        drainPoolKeeping();
        return node;
    }

    void drainPoolKeeping() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    Node* root = nullptr;
};

// How a child's hook removes the parent: after the node's own work, or
// before it.
struct ParentRemoval {
    const char* name;
    bool beforeOwnWork;
};

class AChildEnteringRemovesItsParent : public NodeHooksChangingTheTreeTest,
                                       public ::testing::WithParamInterface<ParentRemoval> {};

TEST_P(AChildEnteringRemovesItsParent, TheParentLivesToTheEndOfTheFrameAndTheChildEntersAndExitsOnce) {
    std::shared_ptr<const bool> parentAlive;
    Node* parent = heldByItsParentOnly(root, Node::create(), &parentAlive);
    HookNode* child = HookNode::create();
    child->retain();
    auto removeParent = [](HookNode* self) { self->getParent()->removeFromParent(); };
    (GetParam().beforeOwnWork ? child->beforeEnter : child->afterEnter) = removeParent;

    parent->addChild(child);

    EXPECT_TRUE(*parentAlive) << "alive until the frame's pool drains";
    EXPECT_EQ(parent->getParent(), nullptr);
    EXPECT_EQ(child->getParent(), parent) << "the child stays where the hook left it";
    EXPECT_EQ(child->enters, 1);
    EXPECT_EQ(child->exits, 1);
    EXPECT_EQ(child->didStarts, 1);
    EXPECT_EQ(child->cleanups, 1);
    EXPECT_EQ(child->didFinishes, 0) << "its entering was cut short";
    EXPECT_FALSE(child->isRunning()) << "nothing runs in a tree that left the scene";
    drainPoolKeeping();
    EXPECT_FALSE(*parentAlive);
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
}

INSTANTIATE_TEST_SUITE_P(Orders, AChildEnteringRemovesItsParent,
                         ::testing::Values(ParentRemoval{"AfterItsOwnWork", false},
                                           ParentRemoval{"BeforeItsOwnWork", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// How the parent lets the child go: removeChild, removeAllChildren, or its
// protected list.
enum class Removal { kRemoveChild, kRemoveAllChildren, kRemoveProtectedChild, kRemoveAllProtectedChildren };

class AChildExitingRemovesItsParent : public NodeHooksChangingTheTreeTest,
                                      public ::testing::WithParamInterface<Removal> {};

TEST_P(AChildExitingRemovesItsParent, ItExitsOnceAndEndsDetached) {
    const Removal removal = GetParam();
    const bool isProtected =
        removal == Removal::kRemoveProtectedChild || removal == Removal::kRemoveAllProtectedChildren;
    std::shared_ptr<const bool> parentAlive;
    ProtectedNode* parent = ProtectedNode::create();
    heldByItsParentOnly(root, parent, &parentAlive);
    HookNode* child = HookNode::create();
    HookNode* sibling = HookNode::create();
    child->retain();
    sibling->retain();
    if (isProtected) {
        parent->addProtectedChild(child);
        parent->addProtectedChild(sibling);
    } else {
        parent->addChild(child);
        parent->addChild(sibling);
    }
    child->beforeExit = [](HookNode* self) {
        if (Node* p = self->getParent()) {
            p->removeFromParent();
        }
    };

    switch (removal) {
        case Removal::kRemoveChild:
            parent->removeChild(child);
            break;
        case Removal::kRemoveAllChildren:
            parent->removeAllChildren();
            break;
        case Removal::kRemoveProtectedChild:
            parent->removeProtectedChild(child, true);
            break;
        case Removal::kRemoveAllProtectedChildren:
            parent->removeAllProtectedChildren();
            break;
    }

    EXPECT_TRUE(*parentAlive);
    EXPECT_EQ(parent->getParent(), nullptr);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->enters, 1);
    EXPECT_EQ(child->didStarts, 1);
    EXPECT_EQ(child->exits, 1) << "its own parent's exit must not exit it again";
    EXPECT_EQ(child->cleanups, 1);
    EXPECT_FALSE(child->isRunning());
    // The sibling left with the parent (removeChild) or with everyone.
    EXPECT_EQ(sibling->enters, 1);
    EXPECT_EQ(sibling->exits, 1);
    EXPECT_FALSE(sibling->isRunning());
    EXPECT_EQ(sibling->getParent() == parent,
              removal == Removal::kRemoveChild || removal == Removal::kRemoveProtectedChild);
    drainPoolKeeping();
    EXPECT_FALSE(*parentAlive);
    child->release();
    sibling->release();
}

INSTANTIATE_TEST_SUITE_P(Removals, AChildExitingRemovesItsParent,
                         ::testing::Values(Removal::kRemoveChild, Removal::kRemoveAllChildren,
                                           Removal::kRemoveProtectedChild,
                                           Removal::kRemoveAllProtectedChildren));

// A grandchild entering with its parent's subtree takes that parent out of
// the tree: the parent finishes entering, then exits at once.
TEST_F(NodeHooksChangingTheTreeTest, ASubtreeTakenOutWhileItEntersEndsWithNothingRunning) {
    Node* holder = Node::create();
    std::shared_ptr<const bool> holderAlive;
    heldByItsParentOnly(root, holder, &holderAlive);
    HookNode* parent = HookNode::create();
    HookNode* child = HookNode::create();
    HookNode* later = HookNode::create();
    parent->retain();
    parent->addChild(child);
    parent->addChild(later);
    child->afterEnter = [](HookNode* self) { self->getParent()->removeFromParent(); };

    holder->addChild(parent);

    EXPECT_EQ(parent->getParent(), nullptr);
    for (HookNode* node : {parent, child, later}) {
        EXPECT_EQ(node->enters, 1);
        EXPECT_EQ(node->exits, 1);
        EXPECT_FALSE(node->isRunning());
    }
    EXPECT_EQ(child->getParent(), parent);
    parent->release();
}

// A child entering adds itself to another running node: it leaves the first
// parent (exiting once), then enters the second, where it ends running.
TEST_F(NodeHooksChangingTheTreeTest, AChildEnteringMovesItselfElsewhere) {
    Node* first = Node::create();
    Node* second = Node::create();
    root->addChild(first);
    root->addChild(second);
    HookNode* child = HookNode::create();
    child->afterEnter = [second](HookNode* self) {
        self->removeFromParentAndCleanup(false);
        second->addChild(self);
    };

    first->addChild(child);

    EXPECT_EQ(child->getParent(), second);
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(child->enters, 2);
    EXPECT_EQ(child->exits, 1);
    EXPECT_EQ(child->cleanups, 0);
    EXPECT_EQ(child->didFinishes, 1) << "from the second parent only";
    EXPECT_EQ(first->getChildrenCount(), 0u);
    EXPECT_EQ(second->getChildrenCount(), 1u);
}

// A removal of all children whose hook brings back a sibling already taken
// out: it is listed once, running, and the others are gone.
TEST_F(NodeHooksChangingTheTreeTest, ASiblingAddedBackDuringRemoveAllIsListedOnce) {
    Node* parent = Node::create();
    root->addChild(parent);
    HookNode* first = HookNode::create();
    HookNode* second = HookNode::create();
    parent->addChild(first);
    parent->addChild(second);
    second->beforeExit = [parent, first](HookNode*) { parent->addChild(first); };

    parent->removeAllChildren();

    ASSERT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(parent->getChildren().at(0), first);
    EXPECT_EQ(first->getParent(), parent);
    EXPECT_TRUE(first->isRunning());
    EXPECT_EQ(first->enters, 2);
    EXPECT_EQ(first->exits, 1);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(second->exits, 1);
}

// An exit that comes for a child before its own entering work ran (its
// hook takes an ancestor out first): the exit waits until the child entered,
// so that it never stays running outside a running tree.
TEST_F(NodeHooksChangingTheTreeTest, AnExitThatComesBeforeTheChildEnteredWaitsForIt) {
    Node* holder = Node::create();
    std::shared_ptr<const bool> holderAlive;
    heldByItsParentOnly(root, holder, &holderAlive);
    HookNode* parent = HookNode::create();
    HookNode* child = HookNode::create();
    child->retain();
    parent->addChild(child);
    int exitsSeenInTheHook = -1;
    child->beforeEnter = [holder, &exitsSeenInTheHook](HookNode* self) {
        holder->removeFromParent();
        exitsSeenInTheHook = self->exits;
    };

    holder->addChild(parent);

    EXPECT_EQ(exitsSeenInTheHook, 0);
    EXPECT_EQ(child->enters, 1);
    EXPECT_EQ(child->exits, 1);
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(parent->isRunning());
    EXPECT_EQ(holder->getParent(), nullptr);
    drainPoolKeeping();
    EXPECT_FALSE(*holderAlive);
    child->release();
}

}  // namespace
}  // namespace lark
