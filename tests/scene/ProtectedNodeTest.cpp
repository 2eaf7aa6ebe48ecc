/*
 * Checks that a protected node keeps a second list of children which ordinary child operations do
 * not touch, yet which is drawn, entered, exited and released along with the node. The journalling
 * nodes append lines such as "p.enter" or "self.draw" to one journal in the fixture, and the tests
 * compare that sequence, clearing it between phases. Nodes from create() belong to the autorelease
 * pool, so they outlive their removal within a test, and the reference counts include the pool's
 * share. Tests that call onEnter() by hand make the node running, which changes what adding and
 * removing a child sets off.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/scene/Node.h"
#include "lark/scene/ProtectedNode.h"
#include "tests/scene/NodeTestSupport.h"

namespace lark {
namespace {

using test::Journal;
using test::JournalNode;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A protected node that notes its own life-cycle calls and draws.
class JournalProtectedNode : public ProtectedNode {
public:
    JournalProtectedNode(std::string label, Journal* journal) : _label(std::move(label)), _journal(journal) {}

    static JournalProtectedNode* create(const std::string& label, Journal* journal) {
        auto* node = new JournalProtectedNode(label, journal);
        // The creating reference passes to the pool, so a caller that wants to keep the node
        // longer has to retain it.
        node->autorelease();
        return node;
    }

    // The renderer is not touched, which lets the tests visit with a null one.
    void draw(Renderer*, const Mat4&, uint32_t) override { _journal->push_back(_label + ".draw"); }

private:
    std::string _label;
    // Not owned: it points at the fixture's journal, which has to outlive the node's last draw.
    Journal* _journal;
};

class ProtectedNodeTest : public test::NodeFixture {
protected:
    // Reduces the journal to the labels of the nodes drawn, in order: "p-1.draw" gives "p-1",
    // while "p-1.enter" is skipped.
    std::vector<std::string> draws() const {
        std::vector<std::string> result;
        for (const std::string& line : journal) {
            const std::size_t dot = line.rfind(".draw");
            if (dot != std::string::npos) {
                result.push_back(line.substr(0, dot));
            }
        }
        return result;
    }
};

TEST_F(ProtectedNodeTest, OrdinaryChildOperationsDoNotSeeProtectedChildren) {
    ProtectedNode* p = ProtectedNode::create();
    JournalNode* part = JournalNode::create("part", &journal);
    JournalNode* child = JournalNode::create("child", &journal);
    p->addProtectedChild(part, 0, 7);
    p->addChild(child);

    EXPECT_EQ(p->getChildrenCount(), 1u);
    EXPECT_EQ(p->getChildByTag(7), nullptr);
    p->removeAllChildren();

    EXPECT_EQ(p->getChildrenCount(), 0u);
    // The child can still be asked for its parent, because the pool holds it after the list has
    // let go.
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(p->getProtectedChildByTag(7), part);
    EXPECT_EQ(part->getParent(), p);
}

struct DrawOrderCase {
    const char* title;
    std::vector<int32_t> ordinaryZ;
    std::vector<int32_t> protectedZ;
    std::vector<std::string> expected;
};

class ProtectedDrawOrderTest : public ProtectedNodeTest,
                               public ::testing::WithParamInterface<DrawOrderCase> {};

// The node draws itself between the children with negative z and the rest. From z 0 upwards the
// protected children come before the ordinary ones whatever their values, so protected 10 precedes
// ordinary 0; within a list the order is by z.
TEST_P(ProtectedDrawOrderTest, InterleavesByZ) {
    const DrawOrderCase& c = GetParam();
    JournalProtectedNode* p = JournalProtectedNode::create("self", &journal);
    // Added in the order the case lists them, so 3, -5, 0 has to be sorted by the visit. The label
    // carries the z: -5 becomes "o-5".
    for (int32_t z : c.ordinaryZ) {
        p->addChild(JournalNode::create("o" + std::to_string(z), &journal), z);
    }
    for (int32_t z : c.protectedZ) {
        p->addProtectedChild(JournalNode::create("p" + std::to_string(z), &journal), z);
    }
    p->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_THAT(draws(), ElementsAreArray(c.expected)) << c.title;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectedDrawOrderTest,
    ::testing::Values(
        DrawOrderCase{"protected 10 before ordinary 0", {0}, {10}, {"self", "p10", "o0"}},
        DrawOrderCase{"protected -1 after ordinary -5, before the node", {-5}, {-1}, {"o-5", "p-1", "self"}},
        DrawOrderCase{"mixed", {3, -5, 0}, {10, -1, 1}, {"o-5", "p-1", "self", "p1", "p10", "o0", "o3"}},
        DrawOrderCase{"protected only, added out of order", {}, {2, -3, 0}, {"p-3", "self", "p0", "p2"}}));

TEST_F(ProtectedNodeTest, ChangingAProtectedChildsZReordersTheProtectedList) {
    JournalProtectedNode* p = JournalProtectedNode::create("self", &journal);
    JournalNode* a = JournalNode::create("a", &journal);
    JournalNode* b = JournalNode::create("b", &journal);
    p->addProtectedChild(a, 1);
    p->addProtectedChild(b, 2);
    // This visit puts the list in order, so the changes below must make the node sort it again.
    p->visit(nullptr, Mat4::IDENTITY, 0);
    journal.clear();

    // Called on the child itself, so the change has to find its way to the parent's protected
    // list: b at 2 now precedes a at 3.
    a->setLocalZOrder(3);
    p->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_THAT(draws(), ElementsAre("self", "b", "a"));

    journal.clear();
    // Both now have z 3, and the one reordered last is drawn after its equal.
    p->reorderProtectedChild(b, 3);
    p->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_THAT(draws(), ElementsAre("self", "a", "b"));
}

TEST_F(ProtectedNodeTest, ProtectedChildrenReceiveColourAndOpacityWithoutCascading) {
    ProtectedNode* p = ProtectedNode::create();
    Node* part = Node::create();
    Node* child = Node::create();
    p->addProtectedChild(part);
    p->addChild(child);
    // Both cascades must be off here, or the ordinary child would receive the values too and the
    // comparison below would show nothing.
    ASSERT_FALSE(p->isCascadeOpacityEnabled());
    ASSERT_FALSE(p->isCascadeColorEnabled());

    p->updateDisplayedOpacity(128);
    p->updateDisplayedColor(Color3B(100, 200, 50));
    // The part's own opacity is full, so it shows 255 x 128 / 255 = 128.
    EXPECT_EQ(part->getDisplayedOpacity(), 128);
    EXPECT_EQ(part->getDisplayedColor(), Color3B(100, 200, 50));
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);

    // Cascading on, then off: every child of either list goes back to full.
    p->setOpacity(100);
    p->setCascadeOpacityEnabled(true);
    p->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 100);
    p->setCascadeOpacityEnabled(false);
    p->setCascadeColorEnabled(false);
    EXPECT_EQ(part->getDisplayedOpacity(), 255);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(part->getDisplayedColor(), Color3B::WHITE);
}

TEST_F(ProtectedNodeTest, CameraMaskReachesProtectedChildrenOnlyWhenAsked) {
    ProtectedNode* p = ProtectedNode::create();
    Node* part = Node::create();
    p->addProtectedChild(part);
    p->setCameraMask(4, false);
    EXPECT_EQ(part->getCameraMask(), 1);
    // A mask other than the refused 4, so a 6 in the child can come only from this call.
    p->setCameraMask(6, true);
    EXPECT_EQ(part->getCameraMask(), 6);
}

// The node itself writes nothing, so the journal holds the two children alone. Each stage goes
// through the ordinary child and then the protected one before the next stage starts.
TEST_F(ProtectedNodeTest, LifeCycleReachesOrdinaryThenProtectedChildren) {
    ProtectedNode* p = ProtectedNode::create();
    p->addChild(JournalNode::create("o", &journal));
    p->addProtectedChild(JournalNode::create("p", &journal));

    p->onEnter();
    p->onEnterTransitionDidFinish();
    p->onExitTransitionDidStart();
    p->onExit();
    p->cleanup();
    EXPECT_THAT(journal, ElementsAre("o.enter", "p.enter", "o.didFinish", "p.didFinish", "o.didStart",
                                     "p.didStart", "o.exit", "p.exit", "o.cleanup", "p.cleanup"));
}

TEST_F(ProtectedNodeTest, AddingToARunningNodeEntersAtOnceAndRemovingExits) {
    ProtectedNode* p = ProtectedNode::create();
    p->onEnter();
    // With the transition finished as well, a child added now has to catch up on both stages at
    // once.
    p->onEnterTransitionDidFinish();
    JournalNode* part = JournalNode::create("p", &journal);

    p->addProtectedChild(part);
    EXPECT_THAT(journal, ElementsAre("p.enter", "p.didFinish"));
    EXPECT_TRUE(part->isRunning());

    journal.clear();
    part->retain();
    p->removeProtectedChild(part, true);
    EXPECT_THAT(journal, ElementsAre("p.didStart", "p.exit", "p.cleanup"));
    EXPECT_EQ(part->getParent(), nullptr);
    // The test's own reference and the pool's; the list has given up its share.
    EXPECT_EQ(part->getReferenceCount(), 2u);
    part->release();
    p->onExit();
}

TEST_F(ProtectedNodeTest, RemovingANodeThatIsNotAProtectedChildDoesNothing) {
    ProtectedNode* p = ProtectedNode::create();
    p->onEnter();
    JournalNode* ordinary = JournalNode::create("o", &journal);
    JournalNode* stranger = JournalNode::create("s", &journal);
    JournalNode* part = JournalNode::create("p", &journal);
    p->addChild(ordinary);
    p->addProtectedChild(part, 0, 3);
    // Adding to a running node has already written enter lines, which would hide whether the
    // removals below write any.
    journal.clear();

    // One node from the other list, one without a parent, and null: none is in the protected list,
    // so none may be exited or detached.
    for (Node* node : std::vector<Node*>{ordinary, stranger, nullptr}) {
        p->removeProtectedChild(node, true);
    }
    p->removeProtectedChildByTag(99, true);

    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(ordinary->getParent(), p);
    EXPECT_TRUE(ordinary->isRunning());
    EXPECT_EQ(p->getProtectedChildByTag(3), part);
    p->onExit();
}

TEST_F(ProtectedNodeTest, RefusedChildrenAreNotListed) {
    ProtectedNode* p = ProtectedNode::create();
    ProtectedNode* inner = ProtectedNode::create();
    Node* taken = Node::create();
    // The unnamed parent stays alive in the pool, so the node still has a parent when it is
    // offered below.
    Node::create()->addChild(taken);
    p->addProtectedChild(inner, 0, 1);

    p->addProtectedChild(nullptr);
    p->addProtectedChild(taken, 0, 2);
    p->addProtectedChild(p, 0, 3);
    // The inner node is already a child of p, so accepting p here would close a loop of parents.
    // Each attempt has its own tag, so a lookup tells which one got in.
    inner->addProtectedChild(p, 0, 4);

    EXPECT_EQ(p->getProtectedChildByTag(2), nullptr);
    EXPECT_EQ(p->getProtectedChildByTag(3), nullptr);
    EXPECT_EQ(inner->getProtectedChildByTag(4), nullptr);
    EXPECT_EQ(p->getParent(), nullptr);
}

TEST_F(ProtectedNodeTest, AProtectedChildRemovingItselfInOnEnter) {
    ProtectedNode* p = ProtectedNode::create();
    p->onEnter();
    p->onEnterTransitionDidFinish();

    // Added to the running node: only the list held it.
    JournalNode* quitter = JournalNode::create("q", &journal);
    // Runs inside addProtectedChild(), since the parent is running. After it, the add must see
    // that the child has gone and not send it didFinish.
    quitter->setOnEnterCallback([p, quitter] { p->removeProtectedChild(quitter, true); });
    quitter->retain();
    p->addProtectedChild(quitter, 0, 1);
    EXPECT_EQ(quitter->getParent(), nullptr);
    EXPECT_EQ(p->getProtectedChildByTag(1), nullptr);
    EXPECT_THAT(journal, ::testing::Not(::testing::Contains("q.didFinish")));
    EXPECT_FALSE(quitter->isRunning());
    // Ours and the autorelease pool's.
    EXPECT_EQ(quitter->getReferenceCount(), 2u);
    quitter->release();
    p->onExit();

    // Entering with the node: a child that removes a later sibling spares it
    // the entering.
    ProtectedNode* q = ProtectedNode::create();
    JournalNode* first = JournalNode::create("first", &journal);
    JournalNode* second = JournalNode::create("second", &journal);
    q->addProtectedChild(first);
    q->addProtectedChild(second);
    // Takes the later sibling out while the node is still walking its list to enter the children,
    // then takes itself out, so the walk must cope with a list that empties under it.
    first->setOnEnterCallback([q, first, second] {
        q->removeProtectedChild(second, true);
        q->removeProtectedChild(first, true);
    });
    journal.clear();
    q->onEnter();
    // There is no second.enter: the sibling left before its turn, although its removal still sends
    // the exit steps.
    EXPECT_THAT(journal, ElementsAre("first.enter", "second.didStart", "second.exit", "second.cleanup",
                                     "first.didStart", "first.exit", "first.cleanup"));
    EXPECT_FALSE(second->isRunning());
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), nullptr);
    q->onExit();
}

TEST_F(ProtectedNodeTest, DestroyingTheNodeReleasesItsProtectedChildren) {
    // Made without the pool, so the release below is the last one and destroys the node at once.
    auto* p = new ProtectedNode();
    JournalNode* part = JournalNode::create("p", &journal);
    part->retain();
    p->addProtectedChild(part);
    // The pool, the test and the protected list hold one reference each.
    EXPECT_EQ(part->getReferenceCount(), 3u);

    p->release();
    EXPECT_EQ(part->getParent(), nullptr);
    EXPECT_EQ(part->getReferenceCount(), 2u);
    // Destruction cleans the child up but writes no exit lines, because the node was never
    // entered.
    EXPECT_THAT(journal, ElementsAre("p.cleanup"));
    part->release();
}

}  // namespace
}  // namespace lark
