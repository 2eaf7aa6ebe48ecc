// Bones and skeletons drawn on the headless GL surface and read back: a
// lone bone's rack between its children, all bone racks of a skeleton in
// one command, skins in bone z order whatever the tree, hidden subtrees,
// and a texture frame showing a frame of a generated sprite sheet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/renderer/Texture2D.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/studio/timeline/BoneNode.h"
#include "lark/studio/timeline/PropertyFrames.h"
#include "lark/studio/timeline/SkeletonNode.h"
#include "tests/support/DirectorDrawingTest.h"
#include "tests/support/FakeFrameDriver.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/SurfaceDrawing.h"

namespace larkstudio {
namespace timeline {
namespace {

using lark::test::packedColor;

constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kBlue = 0x0000FFFF;

class SkeletonPixelTest : public lark::test::DirectorDrawingTest {
protected:
    void SetUp() override {
        DirectorDrawingTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        lark::test::dropProgramsBuiltWithoutContext(lark::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
        startRenderer(lark::test::surfaceProjection(), lark::Color4F(0.0f, 0.0f, 0.0f, 1.0f));
        driver = std::make_unique<lark::test::FakeFrameDriver>(renderer.get());
        renderer->getMatrixStacks().projection(0)->load(lark::test::surfaceProjection());
    }

    void TearDown() override {
        for (lark::Texture2D* texture : textures) {
            texture->release();
        }
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        driver.reset();
        DirectorDrawingTest::TearDown();
    }

    // A sprite of one colour, width x height, centred at (x, y).
    lark::Sprite* solidSprite(uint32_t colour, int width, int height, float x, float y) {
        lark::Texture2D* texture = lark::test::newPackedTexture(
            width, height, std::vector<uint32_t>(static_cast<std::size_t>(width * height), colour));
        textures.push_back(texture);
        lark::Sprite* sprite = lark::Sprite::createWithTexture(texture);
        sprite->setPosition(lark::Vec2(x, y));
        return sprite;
    }

    lark::Color4B pixel(int x, int y) { return lark::test::PixelRect::read(x, y, 1, 1).at(x, y); }

    void drawFresh(lark::Node* node) {
        renderer->clear();
        renderer->resetDrawCounters();
        render(node);
    }

    std::unique_ptr<lark::test::FakeFrameDriver> driver;
    std::vector<lark::Texture2D*> textures;
};

TEST_F(SkeletonPixelTest, ALoneBoneDrawsItsRackBetweenItsChildren) {
    BoneNode* bone = BoneNode::create(30);
    bone->setDebugDrawEnabled(true);
    bone->setDebugDrawColor(lark::Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    bone->setPosition(lark::Vec2(10.0f, 32.0f));
    lark::Sprite* below = solidSprite(kBlue, 8, 24, 10.0f, 0.0f);
    lark::Sprite* above = solidSprite(kGreen, 4, 4, 20.0f, 0.0f);
    bone->addChild(below, -1);
    bone->addChild(above, 1);
    drawFresh(bone);
    EXPECT_EQ(pixel(20, 32), packedColor(kRed));    // the rack over the lower child
    EXPECT_EQ(pixel(30, 32), packedColor(kGreen));  // the upper child over the rack
    EXPECT_EQ(pixel(20, 42), packedColor(kBlue));   // beside the rack
    EXPECT_EQ(pixel(45, 32), packedColor(0x000000FF));
}

TEST_F(SkeletonPixelTest, ThirtyBoneRacksAreOneCommandOfAHundredTwentyVertices) {
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setPosition(lark::Vec2(2.0f, 2.0f));
    skeleton->setDebugDrawEnabled(true);
    for (int i = 0; i < 30; ++i) {
        BoneNode* bone = BoneNode::create(20);
        bone->setName("bone" + std::to_string(i));
        bone->setPosition(
            lark::Vec2(static_cast<float>(i % 3) * 20.0f, static_cast<float>(i / 3) * 6.0f + 4.0f));
        bone->setDebugDrawEnabled(i % 2 == 0);  // the skeleton decides
        skeleton->addChild(bone);
    }
    drawFresh(skeleton);
    EXPECT_EQ(skeleton->getBatchedVertexCount(), 120);
    // One command: the skeleton's own rack (8 vertices, still transparent)
    // and the bones' racks.
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 128u);
    // A rack in white near the root of the 28th bone (x 2 + 0, y 2 + 58).
    EXPECT_EQ(pixel(5, 60), packedColor(0xFFFFFFFF));

    skeleton->setDebugDrawEnabled(false);
    drawFresh(skeleton);
    EXPECT_EQ(renderer->getDrawnBatches(), 0u);
}

// The skeleton's own cross at (40, 40): over the skins, under the bones'
// racks.
TEST_F(SkeletonPixelTest, TheCrossLiesOverTheSkinsAndUnderTheBoneRacks) {
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setPosition(lark::Vec2(40.0f, 40.0f));
    skeleton->setDebugDrawEnabled(true);
    skeleton->setDebugDrawColor(lark::Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    BoneNode* bone = BoneNode::create(20);
    bone->setName("bone");
    bone->setDebugDrawColor(lark::Color4F(0.0f, 0.0f, 1.0f, 1.0f));
    skeleton->addChild(bone);
    bone->addSkin(solidSprite(kGreen, 4, 4, 0.0f, -6.0f), true);
    drawFresh(skeleton);
    EXPECT_EQ(pixel(40, 34), packedColor(kRed));    // the cross over the skin
    EXPECT_EQ(pixel(38, 32), packedColor(kGreen));  // the skin beside the cross
    EXPECT_EQ(pixel(45, 40), packedColor(kBlue));   // the bone's rack over the cross
    EXPECT_EQ(pixel(34, 40), packedColor(kRed));    // the cross alone
    // The skin's batch and the racks' one command.
    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
}

TEST_F(SkeletonPixelTest, SkinsFollowBoneZOrderWhateverTheTree) {
    SkeletonNode* skeleton = SkeletonNode::create();
    BoneNode* outer = BoneNode::create();
    outer->setName("outer");
    outer->setLocalZOrder(2);
    BoneNode* inner = BoneNode::create();
    inner->setName("inner");
    inner->setLocalZOrder(1);
    skeleton->addChild(outer);
    outer->addChild(inner);
    outer->addSkin(solidSprite(kRed, 8, 8, 32.0f, 32.0f), true);
    inner->addSkin(solidSprite(kGreen, 8, 8, 32.0f, 32.0f), true);
    drawFresh(skeleton);
    EXPECT_EQ(pixel(32, 32), packedColor(kRed));
    inner->setLocalZOrder(3);
    drawFresh(skeleton);
    EXPECT_EQ(pixel(32, 32), packedColor(kGreen));
}

TEST_F(SkeletonPixelTest, AHiddenBoneHidesItsSubtree) {
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setDebugDrawEnabled(true);
    BoneNode* arm = BoneNode::create();
    BoneNode* hand = BoneNode::create();
    arm->setName("arm");
    hand->setName("hand");
    skeleton->addChild(arm);
    arm->addChild(hand);
    hand->addSkin(solidSprite(kBlue, 8, 8, 40.0f, 40.0f), true);
    drawFresh(skeleton);
    EXPECT_EQ(pixel(40, 40), packedColor(kBlue));
    EXPECT_EQ(skeleton->getBatchedVertexCount(), 8);
    arm->setVisible(false);
    drawFresh(skeleton);
    EXPECT_EQ(pixel(40, 40), packedColor(0x000000FF));
    EXPECT_EQ(skeleton->getBatchedVertexCount(), 0);
}

TEST_F(SkeletonPixelTest, DeepAndNestedSkeletonsDraw) {
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setDebugDrawEnabled(true);
    BoneNode* tip = skeleton;
    for (int i = 0; i < 1000; ++i) {
        BoneNode* bone = BoneNode::create(2);
        bone->setName("b" + std::to_string(i));
        bone->setPosition(lark::Vec2(0.0f, 0.02f));
        tip->addChild(bone);
        tip = bone;
    }
    SkeletonNode* nested = SkeletonNode::create();
    nested->setDebugDrawEnabled(true);
    BoneNode* inner = BoneNode::create();
    nested->addChild(inner);
    inner->addSkin(solidSprite(kGreen, 4, 4, 0.0f, 0.0f), true);
    nested->setPosition(lark::Vec2(30.0f, 30.0f));
    tip->addChild(nested);
    drawFresh(skeleton);
    // The skin, beside its bone's rack (which starts at its centre).
    EXPECT_EQ(pixel(28, 51), packedColor(kGreen));
    EXPECT_EQ(pixel(40, 50), packedColor(0xFFFFFFFF));
    // Every bone below, the nested skeleton and its bone among them.
    EXPECT_EQ(skeleton->getBatchedVertexCount(), 4008);
}

TEST_F(SkeletonPixelTest, ATextureFrameShowsASheetFrameAndKeepsTheBlendFunction) {
    // A generated sheet: two 4 x 4 cells, red then green.
    std::vector<uint32_t> sheet;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 8; ++column) {
            sheet.push_back(column < 4 ? kRed : kGreen);
        }
    }
    lark::Texture2D* texture = lark::test::newPackedTexture(8, 4, sheet);
    textures.push_back(texture);
    auto* cache = lark::SpriteFrameCache::getInstance();
    cache->addSpriteFrame(lark::SpriteFrame::createWithTexture(texture, lark::Rect(0, 0, 4, 4)),
                          "cell_red.png");
    cache->addSpriteFrame(lark::SpriteFrame::createWithTexture(texture, lark::Rect(4, 0, 4, 4)),
                          "cell_green.png");

    lark::Sprite* sprite = lark::Sprite::createWithSpriteFrame(cache->getSpriteFrameByName("cell_red.png"));
    sprite->setPosition(lark::Vec2(32.0f, 32.0f));
    sprite->setScale(4.0f);
    sprite->setBlendFunc(lark::BlendFunc::ADDITIVE);
    TextureFrame* frame = TextureFrame::create();
    frame->setTextureName("cell_green.png");
    frame->setNode(sprite);
    frame->enterKeyframe(nullptr, 0);
    EXPECT_EQ(sprite->getBlendFunc(), lark::BlendFunc::ADDITIVE);
    drawFresh(sprite);
    EXPECT_EQ(pixel(32, 32), packedColor(kGreen));

    // A frame on a node that is no sprite does nothing.
    TextureFrame* stray = TextureFrame::create();
    stray->setTextureName("cell_red.png");
    stray->setNode(lark::Node::create());
    stray->enterKeyframe(nullptr, 0);
}

}  // namespace
}  // namespace timeline
}  // namespace larkstudio
