/*
 * Drives a __NodeRGBA through a __RGBAProtocol pointer and checks that the calls reach the same
 * opacity and colour cascade that Node uses, both downwards to a child and from a parent above.
 */
#include <gtest/gtest.h>

#include "lark/scene/Node.h"
#include "lark/scene/NodeRGBA.h"
#include "tests/scene/NodeTestSupport.h"

namespace lark {
namespace {

using NodeRGBATest = test::NodeFixture;

TEST_F(NodeRGBATest, ProtocolPointerDrivesTheNodeCascade) {
    __NodeRGBA* node = __NodeRGBA::create();
    ASSERT_NE(node, nullptr);
    Node* child = Node::create();
    child->setOpacity(100);
    node->addChild(child);
    __RGBAProtocol* rgba = node;

    rgba->setCascadeOpacityEnabled(true);
    rgba->setOpacity(128);
    EXPECT_TRUE(rgba->isCascadeOpacityEnabled());
    EXPECT_EQ(rgba->getOpacity(), 128);
    EXPECT_EQ(rgba->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedOpacity(), 50);  // 100 x 128 / 255, truncated

    // Passes 51 in as the parent's displayed opacity. The node shows 128 x 51 / 255 = 25.6, cut to
    // 25, and the child 100 x 25 / 255 = 9.8, cut to 9. Rounding happens at each level; one
    // product over both levels would give 10.
    rgba->updateDisplayedOpacity(51);
    EXPECT_EQ(node->getDisplayedOpacity(), 25);
    EXPECT_EQ(child->getDisplayedOpacity(), 9);

    // With the cascade off, both go back to their own opacity and the 51 passed in before is
    // forgotten.
    rgba->setCascadeOpacityEnabled(false);
    EXPECT_EQ(rgba->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedOpacity(), 100);
}

TEST_F(NodeRGBATest, ProtocolPointerDrivesColour) {
    __NodeRGBA* node = __NodeRGBA::create();
    Node* child = Node::create();
    node->addChild(child);
    __RGBAProtocol* rgba = node;

    rgba->setCascadeColorEnabled(true);
    rgba->setColor(Color3B(128, 255, 0));
    EXPECT_TRUE(rgba->isCascadeColorEnabled());
    EXPECT_EQ(rgba->getColor(), Color3B(128, 255, 0));
    EXPECT_EQ(rgba->getDisplayedColor(), Color3B(128, 255, 0));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 255, 0));

    rgba->updateDisplayedColor(Color3B(255, 128, 255));
    // Channel by channel: 128 x 255 / 255 = 128, 255 x 128 / 255 = 128, 0 x 255 / 255 = 0.
    EXPECT_EQ(node->getDisplayedColor(), Color3B(128, 128, 0));

    // The setter has no effect on a plain node: the flag still reads false.
    rgba->setOpacityModifyRGB(true);
    EXPECT_FALSE(rgba->isOpacityModifyRGB());
}

TEST_F(NodeRGBATest, AsAChildItFollowsItsParentLikeAnyNode) {
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    __NodeRGBA* node = __NodeRGBA::create();
    node->setOpacity(100);
    parent->addChild(node);

    // Reads through the protocol what the parent's cascade worked out when the node was added: 100
    // x 128 / 255 = 50.2, cut to 50.
    const __RGBAProtocol* rgba = node;
    EXPECT_EQ(rgba->getDisplayedOpacity(), 50);
}

}  // namespace
}  // namespace lark
