// Bones and skeletons without drawing: initial racks, rack sizes, skins
// shown and hidden, registration in the skeleton's map and renaming, the
// sub-bone order, skin groups, and trees that are deep, nested, torn down
// or outlived.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "lark/scene/Sprite.h"
#include "lark/studio/timeline/BoneNode.h"
#include "lark/studio/timeline/SkeletonNode.h"
#include "tests/studio/timeline/TimelineTestSupport.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace timeline {
namespace {

// These tests build trees of bones, skins and skeletons and read back their lists, maps and
// visibility without drawing. A bone files its child bones apart from its skins, and when a
// subtree joins a skeleton, its bones get a link to that skeleton and an entry by name in its map.
// Since a name has only one entry, a second bone of the same name is linked but not in the map,
// and several tests turn on that difference. Renaming, removal and destruction must keep links and
// map in step.
BoneNode* namedBone(const std::string& name) {
    BoneNode* bone = BoneNode::create();
    bone->setName(name);
    return bone;
}

// The result is a Sprite handed back as a Node, which is what allows a test to cast a skin back to
// Sprite and read its blend function.
lark::Node* namedSkin(const std::string& name) {
    lark::Node* skin = lark::Sprite::create();
    skin->setName(name);
    return skin;
}

// Keeps the order of the list, so that a test can compare traversal orders as plain strings.
std::vector<std::string> namesOf(const lark::Vector<BoneNode*>& bones) {
    std::vector<std::string> names;
    for (BoneNode* bone : bones) {
        names.push_back(bone->getName());
    }
    return names;
}

class BoneNodeTest : public test::TimelineFixture {};

TEST_F(BoneNodeTest, ANewBoneAndANewSkeletonHaveTheirRacks) {
    BoneNode* bone = BoneNode::create();
    EXPECT_FLOAT_EQ(bone->getDebugDrawLength(), 50.0f);
    EXPECT_FLOAT_EQ(bone->getDebugDrawWidth(), 20.0f);
    EXPECT_TRUE(bone->getDebugDrawColor() == lark::Color4F(1, 1, 1, 1));
    EXPECT_EQ(bone->getBlendFunc().src, 0x0302u);
    EXPECT_EQ(bone->getBlendFunc().dst, 0x0303u);
    EXPECT_FALSE(bone->isDebugDrawEnabled());
    // The four corners follow from the sizes above: with width 20 the side points lie 10 off the
    // axis, and with length 50 the tip is at (50, 0).
    const std::vector<lark::Vec2> boneRack(bone->getRackVertices(), bone->getRackVertices() + 4);
    EXPECT_EQ(boneRack, (std::vector<lark::Vec2>{{5, -10}, {0, 0}, {5, 10}, {50, 0}}));

    SkeletonNode* skeleton = SkeletonNode::create();
    EXPECT_EQ(skeleton->getRootSkeletonNode(), skeleton);
    EXPECT_FLOAT_EQ(skeleton->getDebugDrawLength(), 20.0f);
    // The skeleton's length of 20 is the full span of the cross, so its arms reach 10 each way
    // from the centre.
    const std::vector<lark::Vec2> cross(skeleton->getCrossVertices(), skeleton->getCrossVertices() + 8);
    EXPECT_EQ(cross,
              (std::vector<lark::Vec2>{
                  {0, -10}, {2.5f, 0}, {-2.5f, 0}, {0, 10}, {0, -2.5f}, {-10, 0}, {10, 0}, {0, 2.5f}}));

    // Sizes are cut to whole numbers towards zero: 12.9 becomes 12 and -7.5 becomes -7, where
    // rounding down would give -8.
    bone->setDebugDrawLength(12.9f);
    EXPECT_FLOAT_EQ(bone->getDebugDrawLength(), 12.0f);
    bone->setDebugDrawWidth(-7.5f);
    EXPECT_FLOAT_EQ(bone->getDebugDrawWidth(), -7.0f);
    // Beyond the 32-bit range, and NaN: held, never undefined.
    bone->setDebugDrawLength(1e20f);
    EXPECT_FLOAT_EQ(bone->getDebugDrawLength(), 2147483647.0f);
    bone->setDebugDrawLength(std::nanf(""));
    EXPECT_FLOAT_EQ(bone->getDebugDrawLength(), 0.0f);
    EXPECT_FLOAT_EQ(BoneNode::create(30)->getDebugDrawLength(), 30.0f);
}

TEST_F(BoneNodeTest, SkinsAreShownAndHidden) {
    BoneNode* bone = BoneNode::create();
    lark::Node* first = namedSkin("s1");
    lark::Node* second = namedSkin("s2");
    lark::Node* twin = namedSkin("s2");
    bone->addSkin(first, true);
    // The third argument hides the skins already there, so the first one goes out as the second is
    // shown.
    bone->addSkin(second, true, true);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    bone->addSkin(twin, false);
    // A name can stand for several skins, and the twin called "s2" comes on as well. With false
    // the others are left as they are, so the first stays hidden.
    bone->displaySkin("s2", false);
    EXPECT_TRUE(twin->isVisible());
    EXPECT_FALSE(first->isVisible());
    // Given a node instead of a name, it shows just that skin, and true hides the rest, which
    // leaves one of three visible.
    bone->displaySkin(first, true);
    EXPECT_EQ(bone->getVisibleSkins().size(), 1u);
    EXPECT_EQ(bone->getSkins().size(), 3u);
    bone->addSkin(nullptr, true);
    EXPECT_EQ(bone->getSkins().size(), 3u);

    // Skins take the bone's blend function, now and later.
    auto* sprite = static_cast<lark::Sprite*>(first);
    EXPECT_EQ(sprite->getBlendFunc(), bone->getBlendFunc());
    bone->setBlendFunc(lark::BlendFunc::ADDITIVE);
    EXPECT_EQ(sprite->getBlendFunc(), lark::BlendFunc::ADDITIVE);

    // An ordinary removeChild also takes the skin off the bone's skin list; otherwise the list
    // would keep a skin that is no longer a child.
    bone->removeChild(first);
    EXPECT_EQ(bone->getSkins().size(), 2u);
}

// A bone comes before its own sub-bones, and of two siblings the one added later comes first: B,
// then A, then A1. This order also decides which of two bones with one name gets into a skeleton's
// map.
TEST_F(BoneNodeTest, SubBonesComeDepthFirstLaterSiblingsFirst) {
    BoneNode* bone = namedBone("root");
    BoneNode* a = namedBone("A");
    a->addChild(namedBone("A1"));
    bone->addChild(a);
    bone->addChild(namedBone("B"));
    EXPECT_EQ(namesOf(bone->getAllSubBones()), (std::vector<std::string>{"B", "A", "A1"}));
    a->addSkin(namedSkin("skin"), true);
    EXPECT_EQ(bone->getAllSubSkins().size(), 1u);
}

TEST_F(BoneNodeTest, BonesRegisterInTheSkeletonAndFollowRenames) {
    SkeletonNode* skeleton = SkeletonNode::create();
    BoneNode* arm = namedBone("arm");
    BoneNode* hand = namedBone("hand");
    BoneNode* twin = namedBone("hand");
    arm->addChild(hand);
    arm->addChild(twin);
    // The whole subtree is built first and joins at once, so three bones register in one go. The
    // twin was added after hand and so comes first, which gives it the entry.
    skeleton->addChild(arm);
    // One entry per name: the first of the subtree's order keeps it.
    EXPECT_EQ(skeleton->getAllSubBonesMap().size(), 2u);
    BoneNode* registered = skeleton->getBoneNode("hand");
    BoneNode* leftOut = registered == twin ? hand : twin;
    EXPECT_EQ(registered, twin);
    EXPECT_EQ(leftOut->getRootSkeletonNode(), skeleton);
    EXPECT_EQ(skeleton->getBoneNode("nobody"), nullptr);

    // Renaming to a name in use leaves the map alone; to a free one moves
    // the bone's own entry, never another's.
    arm->setName("hand");
    EXPECT_EQ(skeleton->getBoneNode("arm"), arm);
    EXPECT_EQ(skeleton->getBoneNode("hand"), registered);
    // What must move is the entry under "arm". Looking it up by the current name, "hand", would
    // take the twin's entry instead.
    arm->setName("shoulder");
    EXPECT_EQ(skeleton->getBoneNode("shoulder"), arm);
    EXPECT_EQ(skeleton->getBoneNode("arm"), nullptr);
    EXPECT_EQ(skeleton->getBoneNode("hand"), registered);

    // The bone left out leaves without taking the other's entry with it.
    arm->removeChild(leftOut);
    EXPECT_EQ(skeleton->getBoneNode("hand"), registered);
    EXPECT_EQ(leftOut->getRootSkeletonNode(), nullptr);

    skeleton->removeChild(arm);
    EXPECT_TRUE(skeleton->getAllSubBonesMap().empty());
    EXPECT_EQ(registered->getRootSkeletonNode(), nullptr);
}

// The second bone called "leg" has no map entry, so clearing links by way of the map alone would
// leave it pointing at a destroyed skeleton.
TEST_F(BoneNodeTest, ADestroyedSkeletonClearsTheLinksOfEveryBoneBelow) {
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->retain();
    BoneNode* kept = namedBone("leg");
    BoneNode* duplicate = namedBone("leg");
    kept->retain();
    duplicate->retain();
    skeleton->addChild(kept);
    kept->addChild(duplicate);
    // Drops the pool's references, so that the release below is the skeleton's last and destroys
    // it, while both bones live on by their own retains.
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    skeleton->release();
    EXPECT_EQ(kept->getRootSkeletonNode(), nullptr);
    EXPECT_EQ(duplicate->getRootSkeletonNode(), nullptr);
    kept->release();
    duplicate->release();
}

TEST_F(BoneNodeTest, SkinGroupsChangeSkinsOfRegisteredBones) {
    SkeletonNode* skeleton = SkeletonNode::create();
    BoneNode* head = namedBone("head");
    skeleton->addChild(head);
    lark::Node* hat = namedSkin("hat");
    lark::Node* helmet = namedSkin("helmet");
    head->addSkin(hat, true);
    head->addSkin(helmet, false);
    skeleton->addSkinGroup("war", {{"head", "helmet"}, {"ghost", "x"}});
    // The group's name is in use, so this one is not taken: changing to "war" below still shows
    // the helmet. The entry for the bone "ghost", which does not exist, is passed over.
    skeleton->addSkinGroup("war", {{"head", "hat"}});
    skeleton->changeSkins("peace");
    EXPECT_TRUE(hat->isVisible());
    skeleton->changeSkins("war");
    EXPECT_FALSE(hat->isVisible());
    EXPECT_TRUE(helmet->isVisible());
    // Skins can also be changed by a map passed directly. Its type is written out to tell it from
    // the call that takes a group name.
    skeleton->changeSkins(std::map<std::string, std::string>{{"head", "hat"}});
    EXPECT_TRUE(hat->isVisible());
}

// A refused child must not slip into the bone lists either. Otherwise the parent would be filed
// under its own child, and a walk over the sub-bones would never end.
TEST_F(BoneNodeTest, RefusedChildrenAreNotFiled) {
    lark::test::LogCapture log;
    BoneNode* parent = BoneNode::create();
    BoneNode* child = BoneNode::create();
    parent->addChild(child);
    child->addChild(parent);  // an ancestor: refused
    parent->addChild(child);  // parented already: refused
    parent->addChild(nullptr);
    EXPECT_EQ(child->getChildBones().size(), 0u);
    EXPECT_EQ(parent->getChildBones().size(), 1u);
    EXPECT_EQ(parent->getAllSubBones().size(), 1u);
    parent->removeAllChildren();
    EXPECT_TRUE(parent->getChildBones().empty());
}

TEST_F(BoneNodeTest, DeepAndNestedTreesStayWhole) {
    SkeletonNode* skeleton = SkeletonNode::create();
    BoneNode* tip = skeleton;
    // A chain a thousand bones deep, each one registering through the skeleton already above it.
    for (int i = 0; i < 1000; ++i) {
        BoneNode* bone = namedBone("b" + std::to_string(i));
        tip->addChild(bone);
        tip = bone;
    }
    EXPECT_EQ(skeleton->getAllSubBonesMap().size(), 1000u);
    SkeletonNode* nested = SkeletonNode::create();
    nested->addChild(namedBone("inner"));
    tip->addChild(nested);
    // A nested skeleton remains its own root, and its bones register with it and not with the
    // outer one.
    EXPECT_EQ(nested->getRootSkeletonNode(), nested);
    EXPECT_EQ(skeleton->getBoneNode("inner"), nullptr);
    // The list, unlike the map, does go into nested skeletons: 1000 chain bones, the nested
    // skeleton and its one bone make 1002.
    EXPECT_EQ(skeleton->getAllSubBones().size(), 1002u);
    // The result is not looked at; the call has only to get through a tree of this depth.
    skeleton->getBoundingBox();
    tip->removeChild(nested);
    skeleton->getBoneNode("b0")->removeFromParent();
    EXPECT_TRUE(skeleton->getAllSubBonesMap().empty());
}

TEST_F(BoneNodeTest, OpacityAndColourCascadeToTheSkinsOnly) {
    lark::Node* parent = lark::Node::create();
    parent->setCascadeOpacityEnabled(true);
    BoneNode* bone = BoneNode::create();
    bone->setCascadeOpacityEnabled(true);
    bone->setCascadeColorEnabled(true);
    parent->addChild(bone);
    BoneNode* child = BoneNode::create();
    bone->addChild(child);
    lark::Node* skin = namedSkin("skin");
    bone->addSkin(skin, true);
    parent->setOpacity(128);
    EXPECT_EQ(bone->getDisplayedOpacity(), 128);
    EXPECT_EQ(skin->getDisplayedOpacity(), 128);
    // The child bone stays at 255 although the bone above it shows 128, because a bone passes
    // opacity on to its skins and not to its sub-bones.
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    bone->setColor(lark::Color3B(255, 0, 255));
    EXPECT_EQ(skin->getDisplayedColor().g, 0);
    // Switching the cascade off must also give the skin its own values back, and not leave the
    // last ones passed down.
    bone->disableCascadeOpacity();
    bone->disableCascadeColor();
    EXPECT_EQ(skin->getDisplayedOpacity(), 255);
    EXPECT_EQ(skin->getDisplayedColor().g, 255);
}

TEST_F(BoneNodeTest, VisibleSkinsRectCoversTheShownSkinsOnly) {
    BoneNode* bone = BoneNode::create();
    bone->setDebugDrawEnabled(true);
    // With no skin shown the rectangle is empty, even with debug drawing on.
    EXPECT_EQ(bone->getVisibleSkinsRect().size.width, 0.0f);
    auto* skin = lark::Sprite::create();
    skin->setContentSize(lark::Size(10.0f, 4.0f));
    skin->setPosition(lark::Vec2(20.0f, 0.0f));
    bone->addSkin(skin, true);
    const lark::Rect rect = bone->getVisibleSkinsRect();
    // The sprite is anchored at its middle, so its left edge is at 20 - 10 / 2 = 15.
    EXPECT_FLOAT_EQ(rect.origin.x, 15.0f);
    EXPECT_FLOAT_EQ(rect.size.width, 10.0f);
    skin->setVisible(false);
    EXPECT_EQ(bone->getVisibleSkinsRect().size.width, 0.0f);
}

}  // namespace
}  // namespace timeline
}  // namespace larkstudio
