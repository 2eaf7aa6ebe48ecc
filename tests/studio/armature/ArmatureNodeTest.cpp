// The armature node without drawing: nameless armatures, bone building
// order, records that go away or never were, and movements absent.

#include <memory>
#include <string>
#include <vector>

#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "lark/studio/armature/DisplayManager.h"
#include "tests/studio/armature/ArmatureRigs.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

// Builds armature nodes from records registered under a name and inspects the result without
// drawing anything. Most cases fill a Rig through the add...Record helpers, then call
// Armature::create with the rig's name, which finds the records through ArmatureDataManager.
// Records have to be in place before create, because the checks read the bones straight after it.
// Bad input such as parents in a ring, an unknown name or runaway nesting must still give a usable
// node plus a log line, which LogCapture picks up.
class ArmatureNodeTest : public ArmatureRuntimeTest {};

TEST_F(ArmatureNodeTest, ANamelessArmatureRegistersEmptyRecords) {
    Armature* armature = Armature::create();
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "new_armature");
    EXPECT_TRUE(armature->getBoneDic().empty());
    // The comparison is by pointer: the node must refer to the very record the manager hands out
    // under the default name, not to a copy of it.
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
    // The deepest bone is registered first, so a builder that simply followed the order of
    // registration would meet each child before its parent exists.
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
    // Each bone names the other as its parent, so there is no root to begin with, and following
    // parents without a guard would never end. Create still has to return a node.
    addBoneRecord(rig.armature, "a", "b");
    addBoneRecord(rig.armature, "b", "a");
    lark::test::LogCapture log;
    Armature* armature = Armature::create("ring");
    ASSERT_NE(armature, nullptr);
    EXPECT_TRUE(log.contains("cycle"));
}

// Bones whose displays show armatures of bones showing armatures: eight of
// eight, eight levels deep, would be 8 + 8^2 + ... + 8^7 armatures. The build
// makes what its bound on bones, displays and nested armatures allows, with
// one line; a big honest armature (300 bones of two displays, a few shown
// armatures) is made whole without a line.
TEST_F(ArmatureNodeTest, DisplaysShowingArmaturesAreBoundedByTheirTotalCount) {
    std::vector<std::unique_ptr<Rig>> rigs;
    for (int level = 0; level < 8; ++level) {
        rigs.push_back(std::make_unique<Rig>("level" + std::to_string(level)));
        for (int i = 0; i < 8; ++i) {
            BoneData* bone = addBoneRecord(rigs.back()->armature, "b" + std::to_string(i), "");
            // Bones of the last level get no nested display here, so no "level8" is ever asked for
            // and the description itself is finite.
            if (level == 7) continue;
            bone->displayDataList.clear();
            auto* data = new ArmatureDisplayData();
            data->displayName = "level" + std::to_string(level + 1);
            bone->addDisplayData(data);
            // Drops the reference that new gave. The bone's display list must hold its own,
            // because create reads the record later.
            data->release();
        }
    }
    // Starts before create, so that the measured peak covers the whole build.
    lark::test::HeapPeak peak;
    {
        lark::test::LogCapture log;
        Armature* bomb = Armature::create("level0");
        ASSERT_NE(bomb, nullptr);
        // The bound cuts off deeper levels; the outermost armature keeps all eight of its bones.
        EXPECT_EQ(bomb->getBoneDic().size(), 8u);
        // Exactly one line for the whole build, not one for each display left out once the bound
        // is reached.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("more than 8192 bones and displays or 512 nested armatures"))
            << log.lines()[0];
    }
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_LT(peak.bytes(), 256 << 20);

    Rig weapon("weapon");
    addBoneRecord(weapon.armature, "blade", "");
    Rig hero("hero");
    for (int i = 0; i < 300; ++i) {
        // Counts for this armature: 300 bones with 600 displays, and bones 0, 100 and 200 add one
        // weapon each. That is 900 plus a handful, far below 8192, and 3 nested armatures against
        // 512.
        BoneData* bone = addBoneRecord(hero.armature, "b" + std::to_string(i), "", 0.0f, 0.0f, {"", ""});
        if (i % 100 != 0) continue;
        auto* data = new ArmatureDisplayData();
        data->displayName = "weapon";
        bone->addDisplayData(data);
        data->release();
    }
    lark::test::LogCapture log;
    Armature* big = Armature::create("hero");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->getBoneDic().size(), 300u);
    // Two displays from addBoneRecord and the weapon added after them.
    EXPECT_EQ(big->getBone("b100")->getDisplayManager()->getDecorativeDisplayList().size(), 3u);
    EXPECT_TRUE(log.empty());
}

TEST_F(ArmatureNodeTest, UnloadingTheRecordsUnderALiveArmatureLeavesThemReadable) {
    {
        // The rig goes out of scope before create runs, so from here on the records must live
        // without it.
        Rig rig("kept");
        addBoneRecord(rig.armature, "b", "", 3.0f);
        addKeyFrame(addTrackRecord(addMovementRecord(rig.animation, "m", 10), "b"), 0);
    }
    Armature* armature = Armature::create("kept");
    // The test's own reference, given back by the release at the end.
    armature->retain();
    ArmatureDataManager::getInstance()->removeArmatureData("kept");
    ArmatureDataManager::getInstance()->removeAnimationData("kept");
    EXPECT_EQ(armature->getArmatureData()->name, "kept");
    armature->getAnimation()->play("m");
    // Twelve steps run past the movement's ten frames, so playback goes on reading the movement
    // records after the manager has dropped them.
    for (int i = 0; i < 12; ++i) armature->update(1.0f / 60.0f);
    armature->release();
}

TEST_F(ArmatureNodeTest, ANameWithoutRecordsLogsAndBuildsNoBones) {
    lark::test::LogCapture log;
    Armature* armature = Armature::create("nobody");
    ASSERT_NE(armature, nullptr);
    EXPECT_TRUE(armature->getBoneDic().empty());
    EXPECT_TRUE(log.contains("no armature record named \"nobody\""));
    // With no animation record there is no movement to find. Nothing is expected afterwards;
    // getting through play and update is the check.
    armature->getAnimation()->play("anything");
    armature->update(1.0f / 60.0f);
}

TEST_F(ArmatureNodeTest, WithoutMovementsTheBonesKeepTheirSetUpPose) {
    Rig rig("still", 0.3f);
    addBoneRecord(rig.armature, "b", "", 4.0f);
    Armature* armature = Armature::create("still");
    // Read without any update in between, so create itself must have brought the bone's world
    // transform up to date.
    EXPECT_EQ(armature->getBone("b")->getWorldInfo()->x, 4.0f);
    EXPECT_EQ(armature->getAnimation()->getMovementCount(), 0);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
