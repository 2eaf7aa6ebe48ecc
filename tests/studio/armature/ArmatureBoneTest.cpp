// Bones: world transforms at both data versions, composition with a turned
// parent, colour, the child-bone tree and lookups by name.

#include <cmath>

#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/Bone.h"
#include "lark/studio/armature/DisplayManager.h"
#include "tests/studio/armature/ArmatureRigs.h"

namespace larkstudio {
namespace test {
namespace {

// Checks how a bone's world transform, colour, parent links and name come out of small
// descriptions built in code. Four tests fill a Rig with bone records, create an armature by the
// rig's name and read its bones; records go in before the create call that reads them. The other
// two build Bone objects directly, with no description behind them.
class ArmatureBoneTest : public ArmatureRuntimeTest {};

TEST_F(ArmatureBoneTest, TheBoneRecordCountsFromDataVersionPointThree) {
    struct Case {
        float version;
        float expectedX;
    };
    for (const Case& c : {Case{0.3f, 10.0f}, Case{0.1f, 0.0f}}) {
        // Both passes use the name "bones", so each starts with a new manager and finds only the
        // description of its own version.
        ArmatureDataManager::destroyInstance();
        Rig rig("bones", c.version);
        addBoneRecord(rig.armature, "b", "", 10.0f, 0.0f);
        Armature* armature = Armature::create("bones");
        const BaseData* info = armature->getBone("b")->getWorldInfo();
        // The record's x of 10 reaches the world transform at 0.3 and is left out at 0.1. The
        // scale is 1 either way.
        EXPECT_FLOAT_EQ(info->x, c.expectedX) << c.version;
        EXPECT_FLOAT_EQ(info->scaleX, 1.0f);
        EXPECT_FLOAT_EQ(info->scaleY, 1.0f);
    }
}

TEST_F(ArmatureBoneTest, AQuarterTurnedParentTurnsItsChildsOffset) {
    Rig rig("turn", 0.3f);
    BoneData* parent = addBoneRecord(rig.armature, "parent", "", 5.0f, 7.0f);
    // Skews of -90 and +90 degrees at equal scale make a plain quarter turn. The child's offset
    // (10, 0) becomes (0, 10), and the parent's (5, 7) added to it gives (5, 17).
    parent->skewX = static_cast<float>(-M_PI / 2.0);
    parent->skewY = static_cast<float>(M_PI / 2.0);
    addBoneRecord(rig.armature, "child", "parent", 10.0f, 0.0f);
    Armature* armature = Armature::create("turn");
    const BaseData* info = armature->getBone("child")->getWorldInfo();
    EXPECT_NEAR(info->x, 5.0f, 1e-4);
    EXPECT_NEAR(info->y, 17.0f, 1e-4);
}

TEST_F(ArmatureBoneTest, UpdateColorScalesTheDisplayedColourByTheTweenFrame) {
    Bone* bone = Bone::create("tinted");
    lark::Node* display = lark::Node::create();
    bone->addDisplay(display, 0);
    // The display must be the current one before updateColor, which tints what the bone shows.
    bone->changeDisplayWithIndex(0, false);
    FrameData* frame = bone->getTweenFrame();
    frame->r = 128;
    frame->g = 255;
    frame->b = 0;
    frame->a = 128;
    bone->updateColor();
    EXPECT_EQ(display->getColor(), lark::Color3B(128, 255, 0));
    EXPECT_EQ(display->getOpacity(), 128);
}

TEST_F(ArmatureBoneTest, RemovingAChildBoneRecursivelyDetachesItsWholeTree) {
    Bone* a = Bone::create("a");
    Bone* b = Bone::create("b");
    Bone* c = Bone::create("c");
    a->addChildBone(b);
    b->addChildBone(c);
    c->addDisplay(lark::Node::create(), 0);
    c->changeDisplayWithIndex(0, false);
    a->removeChildBone(b, true);
    EXPECT_EQ(b->getParentBone(), nullptr);
    EXPECT_EQ(c->getParentBone(), nullptr);
    EXPECT_TRUE(b->getChildBones().empty());
    EXPECT_EQ(c->getDisplayManager()->getCurrentDecorativeDisplay(), nullptr);
}

TEST_F(ArmatureBoneTest, AnEmptyParentNameMakesATopBoneThatStillUpdates) {
    Rig rig("reparent", 0.3f);
    addBoneRecord(rig.armature, "parent", "", 5.0f, 0.0f);
    addBoneRecord(rig.armature, "child", "parent", 1.0f, 0.0f);
    Armature* armature = Armature::create("reparent");
    Bone* child = armature->getBone("child");
    armature->changeBoneParent(child, "");
    EXPECT_EQ(child->getParentBone(), nullptr);
    // Marks the transform for recomputing in the update below. The child's x is then its own 1,
    // not 6 as under the parent at 5.
    child->setTransformDirty(true);
    armature->update(0.0f);
    EXPECT_FLOAT_EQ(child->getWorldInfo()->x, 1.0f);
}

TEST_F(ArmatureBoneTest, ArmaturesAndBonesAreFoundByName) {
    Rig rig("named");
    addBoneRecord(rig.armature, "b", "");
    Armature* armature = Armature::create("named");
    lark::Node* holder = lark::Node::create();
    holder->addChild(armature);
    EXPECT_EQ(holder->getChildByName("named"), armature);
    EXPECT_EQ(armature->getChildByName("b"), armature->getBone("b"));
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
