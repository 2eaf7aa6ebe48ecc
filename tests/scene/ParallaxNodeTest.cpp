/*
 * Checks that ParallaxNode places each child at its own world position times the child's ratio,
 * plus the child's offset. The placing happens during visit, which writes a local position that
 * makes up for the node's own movement, so the tests set positions, visit with the identity matrix
 * and then read the child. Beside the child list the node keeps an array of PointObject entries,
 * and the later tests check that both stay in step when children are added, refused or removed.
 */
#include <gtest/gtest.h>

#include "lark/base/RefArray.h"
#include "lark/base/math/Mat4.h"
#include "lark/scene/Node.h"
#include "lark/scene/ParallaxNode.h"
#include "lark/scene/PointObject.h"
#include "tests/scene/NodeTestSupport.h"

namespace lark {
namespace {

class ParallaxNodeTest : public test::NodeFixture {};

struct ParallaxCase {
    Vec2 nodePosition;
    Vec2 ratio;
    Vec2 offset;
};

class ParallaxPlacementTest : public ParallaxNodeTest, public ::testing::WithParamInterface<ParallaxCase> {};

// The child sits at absolute x ratio + offset in the world, whatever the
// position it had when added.
TEST_P(ParallaxPlacementTest, ChildFollowsByItsRatio) {
    const ParallaxCase& c = GetParam();
    Node* root = Node::create();
    ParallaxNode* parallax = ParallaxNode::create();
    root->addChild(parallax);
    Node* child = Node::create();
    child->setPosition(Vec2(999.0f, 999.0f));
    parallax->addChild(child, 0, c.ratio, c.offset);

    // Moved after the child was added, so the right place can only come from the visit that
    // follows.
    parallax->setPosition(c.nodePosition);
    root->visit(nullptr, Mat4::IDENTITY, 0);

    const Vec2& local = child->getPosition();
    // With the node at x 30, ratio 2 and offset -7, the local x is 60 - 30 - 7 = 23.
    EXPECT_FLOAT_EQ(local.x, c.nodePosition.x * c.ratio.x - c.nodePosition.x + c.offset.x);
    EXPECT_FLOAT_EQ(local.y, c.nodePosition.y * c.ratio.y - c.nodePosition.y + c.offset.y);
    // root stays at the origin, so node position plus local position is the place in the world: 30
    // + 23 = 53, which is 30 * 2 - 7.
    EXPECT_FLOAT_EQ(c.nodePosition.x + local.x, c.nodePosition.x * c.ratio.x + c.offset.x);
    EXPECT_FLOAT_EQ(c.nodePosition.y + local.y, c.nodePosition.y * c.ratio.y + c.offset.y);
}

// The ratios cover a child that lags behind (0.5), one that moves along with the node (1), one
// that stays put at its offset (0) and one that runs ahead (2), with negative positions among
// them.
INSTANTIATE_TEST_SUITE_P(Cases, ParallaxPlacementTest,
                         ::testing::Values(ParallaxCase{Vec2(100, 0), Vec2(0.5f, 1), Vec2(0, 0)},
                                           ParallaxCase{Vec2(100, 40), Vec2(1, 1), Vec2(10, -20)},
                                           ParallaxCase{Vec2(-60, 80), Vec2(0, 0), Vec2(5, 5)},
                                           ParallaxCase{Vec2(30, -30), Vec2(2, 0.25f), Vec2(-7, 3)}));

TEST_F(ParallaxNodeTest, HalfRatioSitsHalfwayInTheWorld) {
    ParallaxNode* parallax = ParallaxNode::create();
    Node* child = Node::create();
    parallax->addChild(child, 0, Vec2(0.5f, 1.0f), Vec2(0.0f, 0.0f));
    parallax->setPosition(Vec2(100.0f, 0.0f));
    // The parallax node has no parent here and is the root of the visit, so its own position is
    // its world position.
    parallax->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getPosition(), Vec2(-50.0f, 0.0f));
    const Vec2 world = child->convertToWorldSpace(Vec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(world.x, 50.0f);
    EXPECT_FLOAT_EQ(world.y, 0.0f);
}

TEST_F(ParallaxNodeTest, MovingAnAncestorMovesTheChildrenByTheirRatios) {
    Node* root = Node::create();
    ParallaxNode* parallax = ParallaxNode::create();
    root->addChild(parallax);
    Node* slow = Node::create();
    Node* fixed = Node::create();
    parallax->addChild(slow, 0, Vec2(0.5f, 0.5f), Vec2(0.0f, 0.0f));
    parallax->addChild(fixed, 1, Vec2(0.0f, 0.0f), Vec2(10.0f, 10.0f));
    root->visit(nullptr, Mat4::IDENTITY, 0);

    // Only the ancestor moves; the parallax node's own position stays at zero. Placement therefore
    // has to follow the world position: slow gets 200 * 0.5 - 200 = -100 in x, and fixed gets 0 -
    // 200 + 10 = -190, which keeps it at 10 in the world.
    root->setPosition(Vec2(200.0f, -100.0f));
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(slow->getPosition(), Vec2(-100.0f, 50.0f));
    EXPECT_EQ(fixed->getPosition(), Vec2(-190.0f, 110.0f));
}

TEST_F(ParallaxNodeTest, PlainAddChildAddsNothing) {
    ParallaxNode* parallax = ParallaxNode::create();
    Node* child = Node::create();
    // These overloads carry no ratio or offset, without which a child cannot be placed, so none of
    // them may touch the child list or the array.
    parallax->addChild(child);
    parallax->addChild(child, 1);
    parallax->addChild(child, 1, 5);
    parallax->addChild(child, 1, std::string("name"));
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
    EXPECT_EQ(parallax->getParallaxArray()->count, 0);
}

TEST_F(ParallaxNodeTest, RemovedChildIsNoLongerMoved) {
    ParallaxNode* parallax = ParallaxNode::create();
    Node* kept = Node::create();
    Node* removed = Node::create();
    parallax->addChild(kept, 0, Vec2(0.5f, 0.5f), Vec2(0.0f, 0.0f));
    parallax->addChild(removed, 0, Vec2(0.5f, 0.5f), Vec2(0.0f, 0.0f));
    // Keeps the node alive for the checks below, whatever the parent gives up on removal; the
    // matching release follows them.
    removed->retain();
    removed->removeFromParent();
    EXPECT_EQ(parallax->getParallaxArray()->count, 1);
    // The count alone would also be right if the wrong entry had been dropped, so the remaining
    // one is compared with kept.
    EXPECT_EQ(static_cast<PointObject*>(parallax->getParallaxArray()->items[0])->getChild(), kept);

    // A leftover entry would move this node to 40 * 0.5 - 40 = -20 on the next visit, as it does
    // with kept.
    removed->setPosition(Vec2(1.0f, 2.0f));
    parallax->setPosition(Vec2(40.0f, 40.0f));
    parallax->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(removed->getPosition(), Vec2(1.0f, 2.0f));
    EXPECT_EQ(kept->getPosition(), Vec2(-20.0f, -20.0f));
    removed->release();

    parallax->removeAllChildren();
    EXPECT_EQ(parallax->getParallaxArray()->count, 0);
}

TEST_F(ParallaxNodeTest, RefusedChildIsNeitherMovedNorKept) {
    ParallaxNode* parallax = ParallaxNode::create();
    parallax->setPosition(Vec2(10.0f, 10.0f));
    Node* owned = Node::create();
    // Gives the node a parent, which is why the parallax node has to refuse it.
    Node::create()->addChild(owned);
    owned->setPosition(Vec2(3.0f, 4.0f));

    parallax->addChild(owned, 0, Vec2(0.5f, 0.5f), Vec2(1.0f, 1.0f));
    parallax->addChild(nullptr, 0, Vec2(0.5f, 0.5f), Vec2(1.0f, 1.0f));
    parallax->addChild(parallax, 0, Vec2(0.5f, 0.5f), Vec2(1.0f, 1.0f));

    // Had the refused call placed the node anyway, its x would now be 10 * 0.5 - 10 + 1 = -4
    // instead of 3.
    EXPECT_EQ(owned->getPosition(), Vec2(3.0f, 4.0f));
    EXPECT_EQ(parallax->getParallaxArray()->count, 0);
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
}

}  // namespace
}  // namespace lark
