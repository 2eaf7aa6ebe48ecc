// The armature node without drawing: nameless armatures, bone building
// order, records that go away or never were, and movements absent.

#include <string>

#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "tests/studio/armature/ArmatureRigs.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

class ArmatureNodeTest : public ArmatureRuntimeTest {};

TEST_F(ArmatureNodeTest, ANamelessArmatureRegistersEmptyRecords) {
    Armature* armature = Armature::create();
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "new_armature");
    EXPECT_TRUE(armature->getBoneDic().empty());
    EXPECT_EQ(armature->getArmatureData(),
              ArmatureDataManager::getInstance()->getArmatureData("new_armature"));
    EXPECT_EQ(armature->getAnimation()->getAnimationData(),
              ArmatureDataManager::getInstance()->getAnimationData("new_armature"));
    const lark::Rect box = armature->getBoundingBox();
    EXPECT_EQ(box.size.width, 0.0f);
    EXPECT_EQ(box.size.height, 0.0f);
}

TEST_F(ArmatureNodeTest, ParentsAreBuiltBeforeTheirChildrenWhateverTheOrder) {
    Rig rig("family");
    addBoneRecord(rig.armature, "grandchild", "child");
    addBoneRecord(rig.armature, "child", "parent");
    addBoneRecord(rig.armature, "parent", "");
    Armature* armature = Armature::create("family");
    EXPECT_EQ(armature->getBone("grandchild")->getParentBone(), armature->getBone("child"));
    EXPECT_EQ(armature->getBone("child")->getParentBone(), armature->getBone("parent"));
    auto position = [armature](const char* name) {
        return armature->getChildren().getIndex(armature->getBone(name));
    };
    EXPECT_LT(position("parent"), position("child"));
    EXPECT_LT(position("child"), position("grandchild"));
}

TEST_F(ArmatureNodeTest, ParentsInARingAreRefusedWithALogLine) {
    Rig rig("ring");
    addBoneRecord(rig.armature, "a", "b");
    addBoneRecord(rig.armature, "b", "a");
    lark::test::LogCapture log;
    Armature* armature = Armature::create("ring");
    ASSERT_NE(armature, nullptr);
    EXPECT_TRUE(log.contains("cycle"));
}

TEST_F(ArmatureNodeTest, UnloadingTheRecordsUnderALiveArmatureLeavesThemReadable) {
    {
        Rig rig("kept");
        addBoneRecord(rig.armature, "b", "", 3.0f);
        addKeyFrame(addTrackRecord(addMovementRecord(rig.animation, "m", 10), "b"), 0);
    }
    Armature* armature = Armature::create("kept");
    armature->retain();
    ArmatureDataManager::getInstance()->removeArmatureData("kept");
    ArmatureDataManager::getInstance()->removeAnimationData("kept");
    EXPECT_EQ(armature->getArmatureData()->name, "kept");
    armature->getAnimation()->play("m");
    for (int i = 0; i < 12; ++i) armature->update(1.0f / 60.0f);
    armature->release();
}

TEST_F(ArmatureNodeTest, ANameWithoutRecordsLogsAndBuildsNoBones) {
    lark::test::LogCapture log;
    Armature* armature = Armature::create("nobody");
    ASSERT_NE(armature, nullptr);
    EXPECT_TRUE(armature->getBoneDic().empty());
    EXPECT_TRUE(log.contains("no armature record named \"nobody\""));
    armature->getAnimation()->play("anything");
    armature->update(1.0f / 60.0f);
}

TEST_F(ArmatureNodeTest, WithoutMovementsTheBonesKeepTheirSetUpPose) {
    Rig rig("still", 0.3f);
    addBoneRecord(rig.armature, "b", "", 4.0f);
    Armature* armature = Armature::create("still");
    EXPECT_EQ(armature->getBone("b")->getWorldInfo()->x, 4.0f);
    EXPECT_EQ(armature->getAnimation()->getMovementCount(), 0);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
