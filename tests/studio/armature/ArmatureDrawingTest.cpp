// Armatures on a real GL context: skins from sprite frames, the bounding
// box and anchor, hit tests, blend choices, collider outlines, batch
// groups, and pixels of a drawn armature read back.

#include <string>
#include <vector>

#include "lark/renderer/GroupCommand.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/ParticleSystemQuad.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/BatchNode.h"
#include "lark/studio/armature/ColliderDetector.h"
#include "lark/studio/armature/DecorativeDisplay.h"
#include "lark/studio/armature/DisplayManager.h"
#include "lark/studio/armature/Skin.h"
#include "tests/studio/armature/ArmatureRigs.h"
#include "tests/support/DirectorDrawingTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace larkstudio {
namespace test {
namespace {

// Builds armatures from records and solid-colour textures made in memory, then checks skins,
// boxes, hits, colliders, render queues and pixels. A typical test calls addFrame, fills a Rig
// with bone records naming that frame, and creates the armature by the rig's name. Displays are
// shown either by a movement from showFirstDisplays or by an explicit changeDisplayWithIndex.
// Frames, texture records and descriptions have to be registered before Armature::create, which
// looks them up. They live in shared singletons, so the armature data manager is destroyed before
// and after each test.
class ArmatureDrawingTest : public lark::test::DirectorDrawingTest {
protected:
    void SetUp() override {
        ArmatureDataManager::destroyInstance();
        DirectorDrawingTest::SetUp();
    }
    void TearDown() override {
        // The order matters: the pool lets go of autoreleased nodes and textures first, then the
        // manager drops its records, and the base class tears down last. With no context there was
        // no drawing set up, and the pool is left alone.
        if (context != nullptr) {
            lark::PoolManager::getInstance()->getCurrentPool()->clear();
        }
        ArmatureDataManager::destroyInstance();
        DirectorDrawingTest::TearDown();
    }
    // A solid frame of `colour` (0xRRGGBBAA) named `name`, with a texture
    // record of that name (without extension) and the given pivot.
    void addFrame(const std::string& name, int width, int height, uint32_t colour, float pivotX = 0.5f,
                  float pivotY = 0.5f) {
        lark::Texture2D* texture = lark::test::newPackedTexture(
            width, height, std::vector<uint32_t>(size_t(width * height), colour));
        lark::SpriteFrame* frame = lark::SpriteFrame::createWithTexture(
            texture, lark::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
        lark::SpriteFrameCache::getInstance()->addSpriteFrame(frame, name);
        // Gives up the reference that came with the new texture. The frame, held by the cache,
        // keeps the texture alive from here on.
        texture->release();
        TextureData* record = TextureData::create();
        // Cuts at the first dot, so "arm.png" gives "arm". A name with no dot is kept whole,
        // because find returns npos and substr then takes everything.
        record->name = name.substr(0, name.find('.'));
        record->width = static_cast<float>(width);
        record->height = static_cast<float>(height);
        record->pivotX = pivotX;
        record->pivotY = pivotY;
        ArmatureDataManager::getInstance()->addTextureData(record->name, record);
        textures.push_back(record);
    }
    // A movement "m" whose first key shows display 0 of every named bone.
    static void showFirstDisplays(Rig& rig, const std::vector<std::string>& bones) {
        MovementData* movement = addMovementRecord(rig.animation, "m", 10);
        for (const std::string& bone : bones) addKeyFrame(addTrackRecord(movement, bone), 0);
    }
    // Plain pointers with no retain, in the order of the addFrame calls. A test uses back() to
    // extend the newest record, and must do so while the manager still holds it.
    std::vector<TextureData*> textures;
};

TEST_F(ArmatureDrawingTest, ANameWithOrWithoutExtensionFindsTheSameFrameAndRecord) {
    // The two pivot values differ from each other and from the default 0.5, so a swapped or
    // missing pivot would show up in the anchor point.
    addFrame("arm.png", 8, 4, 0xff0000ff, 0.25f, 0.75f);
    for (const char* name : {"arm.png", "arm"}) {
        Rig rig("skins", 1.0f);
        addBoneRecord(rig.armature, "b", "", 0.0f, 0.0f, {name});
        Armature* armature = Armature::create("skins");
        auto* skin = dynamic_cast<Skin*>(
            armature->getBone("b")->getDisplayManager()->getDecorativeDisplayByIndex(0)->getDisplay());
        ASSERT_NE(skin, nullptr) << name;
        EXPECT_EQ(skin->getSpriteFrame()->getTexture(),
                  lark::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png")->getTexture());
        EXPECT_EQ(skin->getAnchorPoint(), lark::Vec2(0.25f, 0.75f)) << name;
    }
}

TEST_F(ArmatureDrawingTest, TheBonesBoxGivesTheOffsetAndTheAnchor) {
    addFrame("box.png", 100, 40, 0x00ff00ff);
    Rig rig("boxed", 1.0f);
    addBoneRecord(rig.armature, "b", "", 0.0f, 0.0f, {"box.png"});
    showFirstDisplays(rig, {"b"});
    // The size is read straight after create, with no play or update call in between, so the first
    // displays must already be showing by then.
    Armature* armature = Armature::create("boxed");
    // With pivot 0.5 the 100 by 40 skin spans -50 to 50 across and -20 to 20 up. The offset runs
    // from its lower left corner to the bone's origin, (50, 20), and the anchor is that offset
    // over the size: 50/100 and 20/40.
    EXPECT_EQ(armature->getOffsetPoints(), lark::Vec2(50.0f, 20.0f));
    EXPECT_EQ(armature->getAnchorPoint(), lark::Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(armature->getContentSize().width, 100.0f);
    EXPECT_FLOAT_EQ(armature->getContentSize().height, 40.0f);
    EXPECT_EQ(armature->getAnchorPointInPoints(), lark::Vec2(50.0f, 20.0f));
}

TEST_F(ArmatureDrawingTest, TheTopmostBoneIsHitFirst) {
    addFrame("tile.png", 10, 10, 0xffffffff);
    Rig rig("stack", 1.0f);
    addBoneRecord(rig.armature, "under", "", 0.0f, 0.0f, {"tile.png"})->zOrder = 0;
    addBoneRecord(rig.armature, "over", "", 2.0f, 0.0f, {"tile.png"})->zOrder = 1;
    showFirstDisplays(rig, {"under", "over"});
    Armature* armature = Armature::create("stack");
    armature->setPosition(20.0f, 20.0f);
    armature->update(0.0f);
    // With the armature at 20, "under" covers x from 15 to 25 and "over" from 17 to 27. Point 21
    // lies in both and goes to the higher zOrder, 16 lies in "under" alone, and (40, 40) is
    // outside both.
    EXPECT_EQ(armature->getBoneAtPoint(21.0f, 20.0f), armature->getBone("over"));
    EXPECT_EQ(armature->getBoneAtPoint(16.0f, 20.0f), armature->getBone("under"));
    EXPECT_EQ(armature->getBoneAtPoint(40.0f, 40.0f), nullptr);
}

TEST_F(ArmatureDrawingTest, MovingTheNodeMarksEveryDisplayForRefresh) {
    addFrame("tile.png", 10, 10, 0xffffffff);
    Rig rig("moved", 1.0f);
    addBoneRecord(rig.armature, "b", "", 0.0f, 0.0f, {"tile.png"});
    Armature* armature = Armature::create("moved");
    // Clears whatever dirtiness creation left behind, so that the flag seen later can only come
    // from the move.
    armature->update(0.0f);
    EXPECT_FALSE(armature->getArmatureTransformDirty());
    armature->setPosition(5.0f, 5.0f);
    // Asking for the transform makes the node recompute it after the move, and the flag is checked
    // after that step. The next update passes the change to the displays and clears the flag.
    armature->getNodeToParentTransform();
    EXPECT_TRUE(armature->getArmatureTransformDirty());
    armature->update(0.0f);
    EXPECT_FALSE(armature->getArmatureTransformDirty());
}

TEST_F(ArmatureDrawingTest, BonesAndTexturesChooseTheSkinsBlend) {
    addFrame("tile.png", 10, 10, 0xffffffff);
    Rig rig("blends", 1.0f);
    addBoneRecord(rig.armature, "plain", "", 0.0f, 0.0f, {"tile.png"});
    addBoneRecord(rig.armature, "glow", "", 0.0f, 0.0f, {"tile.png"});
    showFirstDisplays(rig, {"plain", "glow"});
    Armature* armature = Armature::create("blends");
    armature->getBone("glow")->setBlendFunc(lark::BlendFunc::ADDITIVE);
    startRenderer(lark::test::surfaceProjection(), lark::Color4F(0.0f, 0.0f, 0.0f, 1.0f));
    // The blend functions are read only after a draw, since the armature settles each skin's blend
    // while drawing. "glow" takes the one set on its bone; "plain" has none of its own, so its
    // texture decides.
    render(armature);
    auto skinOf = [armature](const char* bone) {
        // The cast relies on both bones showing a sprite display, which showFirstDisplays arranged
        // above.
        return static_cast<Skin*>(armature->getBone(bone)->getDisplayRenderNode());
    };
    EXPECT_EQ(skinOf("glow")->getBlendFunc(), lark::BlendFunc::ADDITIVE);
    EXPECT_EQ(skinOf("plain")->getBlendFunc(), lark::BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

TEST_F(ArmatureDrawingTest, ThreeSkinsDrawWhereTheRecordsPlaceThem) {
    struct Part {
        const char* bone;
        const char* frame;
        float x;
        uint32_t colour;
    };
    const Part parts[] = {
        {"left", "red.png", -20.0f, 0xff0000ff},
        {"middle", "green.png", 0.0f, 0x00ff00ff},
        {"right", "blue.png", 20.0f, 0x0000ffff},
    };
    Rig rig("three", 1.0f);
    std::vector<std::string> bones;
    for (const Part& part : parts) {
        addFrame(part.frame, 8, 8, part.colour);
        addBoneRecord(rig.armature, part.bone, "", part.x, 0.0f, {part.frame});
        bones.push_back(part.bone);
    }
    showFirstDisplays(rig, bones);
    Armature* armature = Armature::create("three");
    armature->setPosition(32.0f, 32.0f);
    // Brings the skins up to date with the new position before anything is drawn.
    armature->update(0.0f);
    startRenderer(lark::test::surfaceProjection(), lark::Color4F(0.0f, 0.0f, 0.0f, 1.0f));
    render(armature);
    for (const Part& part : parts) {
        // Each skin is centred (pivot 0.5) on its bone, 32 + x across.
        const int centre = 32 + static_cast<int>(part.x);
        EXPECT_EQ(lark::test::readPixel(centre, 32), lark::test::packedColor(part.colour)) << part.bone;
        // The skins are 8 pixels high and centred on 32, so they cover 28 to 36. Row 38 is past
        // that edge and must still have the opaque black of the clear colour.
        EXPECT_EQ(lark::test::readPixel(centre, 32 + 6), lark::test::packedColor(0x000000ff)) << part.bone;
    }
}

TEST_F(ArmatureDrawingTest, ContoursBecomeBodiesMovedWithTheArmature) {
    // A zero pivot keeps the contour's coordinates free of any anchor offset, so the expected
    // world vertices are simply contour point plus armature position.
    addFrame("shield.png", 20, 20, 0xffffffff, 0.0f, 0.0f);
    ContourData* square = ContourData::create();
    for (const lark::Vec2 v :
         {lark::Vec2(10, 0), lark::Vec2(20, 0), lark::Vec2(20, 10), lark::Vec2(10, 10)}) {
        square->addVertex(v);
    }
    ContourData* triangle = ContourData::create();
    for (const lark::Vec2 v : {lark::Vec2(0, 0), lark::Vec2(5, 0), lark::Vec2(0, 5)}) triangle->addVertex(v);
    // Contours join the texture record before the armature is created, because the bone's collider
    // detector is built from that record during creation.
    textures.back()->addContourData(square);
    textures.back()->addContourData(triangle);

    ColliderDetector* detector = ColliderDetector::create();
    detector->addContourDataList(textures.back()->contourDataList);
    ASSERT_EQ(detector->getColliderBodyList().size(), 2u);
    // Each body's calculated list already has one entry per contour vertex, four and three, but
    // every entry is still (0, 0).
    EXPECT_EQ(detector->getColliderBodyList().at(0)->getCalculatedVertexList(), std::vector<lark::Vec2>(4));
    EXPECT_EQ(detector->getColliderBodyList().at(1)->getCalculatedVertexList(), std::vector<lark::Vec2>(3));
    // Nothing has made this detector active, so the update leaves the calculated lists alone. Had
    // it run, the identity matrix would have given the triangle's own points, such as (5, 0), in
    // place of zeros.
    detector->updateTransform(lark::Mat4::IDENTITY);
    EXPECT_EQ(detector->getColliderBodyList().at(1)->getCalculatedVertexList(), std::vector<lark::Vec2>(3));

    Rig rig("guard", 1.0f);
    addBoneRecord(rig.armature, "b", "", 0.0f, 0.0f, {"shield.png"});
    showFirstDisplays(rig, {"b"});
    Armature* armature = Armature::create("guard");
    armature->setPosition(100.0f, 50.0f);
    armature->update(0.0f);
    ColliderDetector* bound = armature->getBone("b")->getColliderDetector();
    ASSERT_NE(bound, nullptr);
    EXPECT_TRUE(bound->getActive());
    // The square's first vertex (10, 0) moved by the armature's position (100, 50) gives (110,
    // 50).
    EXPECT_EQ(bound->getColliderBodyList().at(0)->getCalculatedVertexList().front(),
              lark::Vec2(110.0f, 50.0f));
    // Index -1 shows nothing, which also switches the detector off. The detector itself stays with
    // its entry in the display list, so the pointer can still be read.
    armature->getBone("b")->changeDisplayWithIndex(-1, false);
    EXPECT_FALSE(bound->getActive());
}

TEST_F(ArmatureDrawingTest, ABatchNodeGroupsEachRunOfArmatures) {
    addFrame("tile.png", 10, 10, 0xffffffff);
    Rig rig("batched", 1.0f);
    addBoneRecord(rig.armature, "b", "", 0.0f, 0.0f, {"tile.png"});
    showFirstDisplays(rig, {"b"});
    BatchNode* batch = BatchNode::create();
    batch->addChild(Armature::create("batched"), 0, 1);
    batch->addChild(Armature::create("batched"), 0, 2);
    // The sprite breaks the sequence: tags 1 and 2 form one run and tag 4 another. That is why two
    // groups are expected, holding two commands and one, with one skin drawn per armature.
    batch->addChild(lark::Sprite::createWithSpriteFrameName("tile.png"), 0, 3);
    batch->addChild(Armature::create("batched"), 0, 4);
    EXPECT_EQ(static_cast<Armature*>(batch->getChildByTag(1))->getBatchNode(), batch);

    lark::Renderer* renderer = lark::Director::getInstance()->getRenderer();
    // Visiting only queues the commands. They are counted before render() runs, since rendering
    // empties the queues.
    batch->visit(renderer, lark::Mat4::IDENTITY, 0);
    std::vector<int32_t> groups;
    const lark::RenderQueue& root = renderer->getRenderQueue(0);
    // Looks through every sub-queue of the root queue, so the count does not depend on which one
    // the batch node's group commands were put in.
    for (int g = 0; g < lark::RenderQueue::QUEUE_COUNT; ++g) {
        for (const lark::RenderCommand* command :
             root.getSubQueue(static_cast<lark::RenderQueue::QueueGroup>(g))) {
            if (command->getType() == lark::RenderCommand::Type::GROUP) {
                groups.push_back(static_cast<const lark::GroupCommand*>(command)->getRenderQueueID());
            }
        }
    }
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_NE(groups[0], groups[1]);
    EXPECT_EQ(renderer->getRenderQueue(groups[0]).size(), 2u);
    EXPECT_EQ(renderer->getRenderQueue(groups[1]).size(), 1u);
    renderer->render();
    // No expectation follows; the line passes if an armature that has been drawn can be taken out
    // of its batch without trouble.
    batch->removeChild(batch->getChildByTag(1), true);
}

TEST_F(ArmatureDrawingTest, DisplayIndexesPastTheListOnlyLog) {
    Rig rig("short", 1.0f);
    addBoneRecord(rig.armature, "b", "");
    Armature* armature = Armature::create("short");
    // Starts capturing after creation, so the count of three is one message for each out-of-range
    // call: the change to 5, the removal of 7 and the lookup of 9.
    lark::test::LogCapture log;
    Bone* bone = armature->getBone("b");
    bone->changeDisplayWithIndex(5, false);
    bone->removeDisplay(7);
    EXPECT_EQ(bone->getDisplayManager()->getDecorativeDisplayByIndex(9), nullptr);
    EXPECT_EQ(bone->getDisplayRenderNodeType(), kDisplayNone);
    EXPECT_EQ(log.count(), 3u);
}

TEST_F(ArmatureDrawingTest, NestedArmaturesSwitchAndCyclesAreRefused) {
    addFrame("tile.png", 10, 10, 0xffffffff);
    Rig inner("inner", 1.0f);
    addBoneRecord(inner.armature, "i", "", 0.0f, 0.0f, {"tile.png"});
    Rig other("other", 1.0f);
    addBoneRecord(other.armature, "o", "", 0.0f, 0.0f, {"tile.png"});
    Rig outer("outer", 1.0f);
    BoneData* holder = addBoneRecord(outer.armature, "h", "");
    // Empties the list so that the two nested armatures land at indexes 0 and 1, which the
    // switches below rely on.
    holder->displayDataList.clear();
    for (const char* name : {"inner", "other"}) {
        auto* data = new ArmatureDisplayData();
        data->displayName = name;
        holder->addDisplayData(data);
        // The bone record holds its own reference once the data is added, so the one from new is
        // given up here.
        data->release();
    }
    Armature* armature = Armature::create("outer");
    Bone* bone = armature->getBone("h");
    bone->changeDisplayWithIndex(0, false);
    Armature* first = bone->getChildArmature();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParentBone(), bone);
    bone->changeDisplayWithIndex(1, false);
    // The armature switched away from loses its link to the bone. It remains in the display list,
    // which is why it can still be examined through the old pointer.
    EXPECT_EQ(first->getParentBone(), nullptr);
    ASSERT_NE(bone->getChildArmature(), nullptr);
    EXPECT_EQ(bone->getChildArmature()->getName(), "other");
    EXPECT_EQ(bone->getChildArmature()->getParentBone(), bone);

    // A ring of two: a shows b, b shows a.
    Rig a("ring_a", 1.0f);
    // Both descriptions must exist before either armature is created. Building ring_a builds
    // ring_b, whose bone asks for ring_a again, and without a check that would recurse with no
    // end.
    Rig b("ring_b", 1.0f);
    for (auto* pair : {&a, &b}) {
        BoneData* bd = addBoneRecord(pair->armature, "x", "");
        bd->displayDataList.clear();
        auto* data = new ArmatureDisplayData();
        data->displayName = pair == &a ? "ring_b" : "ring_a";
        bd->addDisplayData(data);
        data->release();
    }
    lark::test::LogCapture log;
    Armature* ring = Armature::create("ring_a");
    // Only the display that closes the ring is refused; the outer armature is still created.
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(log.contains("would show itself"));
}

TEST_F(ArmatureDrawingTest, ASpriteDisplayWithAnEmptyNameIsAnEmptySkin) {
    Rig rig("blank", 1.0f);
    BoneData* record = addBoneRecord(rig.armature, "b", "");
    record->displayDataList.clear();
    auto* data = new SpriteDisplayData();
    record->addDisplayData(data);
    data->release();
    // Capturing begins before creation, so the zero count at the end shows that an empty name is
    // not reported as a frame that could not be found.
    lark::test::LogCapture log;
    Armature* armature = Armature::create("blank");
    auto* skin = dynamic_cast<Skin*>(
        armature->getBone("b")->getDisplayManager()->getDecorativeDisplayByIndex(0)->getDisplay());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getDisplayName(), "");
    EXPECT_EQ(skin->getContentSize().width, 0.0f);
    EXPECT_EQ(skin->getContentSize().height, 0.0f);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(ArmatureDrawingTest, ChangingToNoDisplayTakesTheSkinAwayOnceAndReportsNone) {
    addFrame("tile.png", 10, 10, 0xffffffff);
    Rig rig("hide", 1.0f);
    addBoneRecord(rig.armature, "b", "", 0.0f, 0.0f, {"tile.png"});
    Armature* armature = Armature::create("hide");
    DisplayManager* displays = armature->getBone("b")->getDisplayManager();
    displays->changeDisplayWithIndex(0, false);
    auto* skin = dynamic_cast<Skin*>(displays->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(displays->getDisplayRenderNodeType(), kDisplaySprite);
    lark::Node* holder = lark::Node::create();
    // Gives the skin a parent, so that its removal by the change to -1 can be seen.
    holder->addChild(skin);

    displays->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(skin->getParent(), nullptr);
    EXPECT_EQ(displays->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(displays->getCurrentDecorativeDisplay(), nullptr);
    EXPECT_EQ(displays->getDisplayRenderNodeType(), kDisplayNone);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), -1);

    // Again: only the force flag is taken; the list entry keeps its skin.
    holder->addChild(skin);
    displays->changeDisplayWithIndex(-1, true);
    EXPECT_EQ(skin->getParent(), holder);
    EXPECT_TRUE(displays->isForceChangeDisplay());
    EXPECT_EQ(displays->getDisplayRenderNodeType(), kDisplayNone);
    EXPECT_EQ(displays->getDecorativeDisplayByIndex(0)->getDisplay(), skin);
}

TEST_F(ArmatureDrawingTest, ARecordAddedAtTheShownIndexShowsAtOnce) {
    addFrame("old.png", 10, 10, 0xff0000ff);
    // A size of 6 by 4 against the old 10 by 10 lets the checks tell the new frame from the old
    // one by its content size as well as its name.
    addFrame("new.png", 6, 4, 0x00ff00ff);
    Rig rig("swap", 1.0f);
    addBoneRecord(rig.armature, "b", "", 0.0f, 0.0f, {"old.png"});
    Armature* armature = Armature::create("swap");
    Bone* bone = armature->getBone("b");
    bone->changeDisplayWithIndex(0, false);
    lark::Node* before = bone->getDisplayRenderNode();
    ASSERT_NE(before, nullptr);

    auto* record = new SpriteDisplayData();
    record->displayName = "new.png";
    // Index 0 is the one being shown, so replacing its entry must also replace the node on
    // display, with no call to change the display.
    bone->addDisplay(record, 0);
    record->release();
    auto* shown = dynamic_cast<Skin*>(bone->getDisplayRenderNode());
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, before);
    EXPECT_EQ(shown->getDisplayName(), "new.png");
    EXPECT_EQ(shown->getContentSize().width, 6.0f);
    EXPECT_EQ(shown->getContentSize().height, 4.0f);
    EXPECT_EQ(bone->getDisplayManager()->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(bone->getDisplayRenderNodeType(), kDisplaySprite);

    // A record added at another index waits to be switched to.
    auto* later = new SpriteDisplayData();
    later->displayName = "old.png";
    bone->addDisplay(later, 1);
    later->release();
    EXPECT_EQ(bone->getDisplayRenderNode(), shown);
}

TEST_F(ArmatureDrawingTest, OnlySpriteDisplaysAreHit) {
    addFrame("tile.png", 40, 40, 0xffffffff);
    Rig rig("hits", 1.0f);
    addBoneRecord(rig.armature, "b", "", 0.0f, 0.0f, {"tile.png"});
    Armature* armature = Armature::create("hits");
    armature->setPosition(lark::Vec2(100.0f, 100.0f));
    Bone* bone = armature->getBone("b");
    bone->changeDisplayWithIndex(0, false);
    DisplayManager* displays = bone->getDisplayManager();
    armature->update(0.0f);
    EXPECT_TRUE(displays->containPoint(100.0f, 100.0f));

    // A particle system over the same place.
    lark::ParticleSystemQuad* particles = lark::ParticleSystemQuad::createWithTotalParticles(4);
    ASSERT_NE(particles, nullptr);
    // The large content size makes the misses below meaningful: they come from the display's type,
    // not from a box too small to reach the points.
    particles->setContentSize(lark::Size(400.0f, 400.0f));
    bone->addDisplay(particles, 1);
    bone->changeDisplayWithIndex(1, false);
    EXPECT_EQ(bone->getDisplayRenderNodeType(), kDisplayParticle);
    armature->update(0.0f);
    for (const lark::Vec2& point :
         {lark::Vec2(100.0f, 100.0f), lark::Vec2(0.0f, 0.0f), lark::Vec2(300.0f, 300.0f)}) {
        EXPECT_FALSE(displays->containPoint(point)) << point.x << "," << point.y;
    }
}

TEST_F(ArmatureDrawingTest, TheSkinRecordIsTheBonesBeforeDataVersionPointThree) {
    addFrame("tile.png", 10, 10, 0xffffffff);
    struct Case {
        float version;
        float expectedX;
        float expectedScaleX;
    };
    for (const Case& c : {Case{0.1f, 7.0f, 1.0f}, Case{0.3f, 3.0f, 2.0f}}) {
        ArmatureDataManager::destroyInstance();
        // Destroying the manager also drops its texture records, so the frame and its record are
        // registered again for each pass.
        addFrame("tile.png", 10, 10, 0xffffffff);
        Rig rig("versions", c.version);
        BoneData* record = addBoneRecord(rig.armature, "b", "", 7.0f, 0.0f, {"tile.png"});
        // The bone's x is 7 with scale 1, the skin's x is 3 with scale 2, so the result tells
        // which record was used: 7 and 1 at version 0.1, 3 and 2 at version 0.3. The node's own
        // position must agree.
        auto* display = static_cast<SpriteDisplayData*>(record->displayDataList.at(0));
        display->skinData.x = 3.0f;
        display->skinData.scaleX = 2.0f;
        Armature* armature = Armature::create("versions");
        auto* skin = dynamic_cast<Skin*>(
            armature->getBone("b")->getDisplayManager()->getDecorativeDisplayByIndex(0)->getDisplay());
        ASSERT_NE(skin, nullptr) << c.version;
        EXPECT_FLOAT_EQ(skin->getSkinRecord().x, c.expectedX) << c.version;
        EXPECT_FLOAT_EQ(skin->getSkinRecord().scaleX, c.expectedScaleX) << c.version;
        EXPECT_FLOAT_EQ(skin->getPositionX(), c.expectedX) << c.version;
    }
}

TEST_F(ArmatureDrawingTest, AFlippedSkinSwapsItsVertexColumnsOrRows) {
    addFrame("bar.png", 8, 4, 0xffffffff);
    Skin* skin = Skin::createWithSpriteFrameName("bar.png");
    ASSERT_NE(skin, nullptr);
    skin->setPosition(lark::Vec2(20.0f, 30.0f));
    skin->updateTransform();
    // Taken as a copy, because each later updateTransform rewrites the skin's quad while these
    // corners serve as the reference.
    const lark::V3F_C4B_T2F_Quad plain = skin->getSkinQuad();
    EXPECT_EQ(plain.tr.vertices.x - plain.bl.vertices.x, 8.0f);
    EXPECT_EQ(plain.tr.vertices.y - plain.bl.vertices.y, 4.0f);

    // Flipped, each corner (bottom-left, bottom-right, top-right, top-left)
    // lies where the unflipped quad had the corner across the flip.
    struct Case {
        bool flipX;
        bool flipY;
        lark::Vec3 corners[4];
    };
    const Case cases[] = {
        {true, false, {plain.br.vertices, plain.bl.vertices, plain.tl.vertices, plain.tr.vertices}},
        {false, true, {plain.tl.vertices, plain.tr.vertices, plain.br.vertices, plain.bl.vertices}},
    };
    for (const Case& c : cases) {
        // Both flags are set in each case, so the second case also undoes the horizontal flip left
        // by the first.
        skin->setFlippedX(c.flipX);
        skin->setFlippedY(c.flipY);
        // The quad's vertices are computed here, so the new flip flags are checked only after this
        // call.
        skin->updateTransform();
        const lark::V3F_C4B_T2F_Quad& quad = skin->getSkinQuad();
        EXPECT_EQ(quad.bl.vertices, c.corners[0]) << c.flipX;
        EXPECT_EQ(quad.br.vertices, c.corners[1]) << c.flipX;
        EXPECT_EQ(quad.tr.vertices, c.corners[2]) << c.flipX;
        EXPECT_EQ(quad.tl.vertices, c.corners[3]) << c.flipX;
    }
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
