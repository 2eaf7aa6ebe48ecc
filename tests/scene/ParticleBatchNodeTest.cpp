// Particles on the screen and in a batch node's atlas: a single particle of
// known colour and size draws that square, systems of a batch node keep
// their blocks in Z order and draw in one call, and removal hands a system
// back to drawing itself.
#include <gtest/gtest.h>

#include <optional>

#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/ParticleBatchNode.h"
#include "lark/scene/ParticleSystemQuad.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::everyPixel;
using test::isColor;
using test::kBackground;
using test::kWhite;
using test::packedColor;
using test::PixelRect;

class ParticleBatchNodeTest : public test::SpriteGLTest {
protected:
    // One still particle of the colour, size `size`, at (x, y) of its parent.
    ParticleSystemQuad* still(int32_t total, const Color4F& colour, float size) {
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(total);
        system->setTexture(white());
        system->setLife(100.0f);
        system->setStartColor(colour);
        system->setEndColor(colour);
        system->setStartSize(size);
        system->setEndSize(-1.0f);
        return system;
    }

    Texture2D* white() {
        if (_white == nullptr) {
            _white = makeTexture(2, 2, {kWhite, kWhite, kWhite, kWhite});
        }
        return _white;
    }

private:
    Texture2D* _white = nullptr;
};

TEST_F(ParticleBatchNodeTest, OneParticleDrawsItsSquare) {
    ParticleSystemQuad* system = still(1, Color4F(1, 0, 0, 1), 16.0f);
    system->setPosition(Vec2(32, 32));
    system->addParticles(1);
    system->updateWithNoTime();
    render(system);
    EXPECT_TRUE(everyPixel(readSurface(), [](int x, int y) -> std::optional<Color4B> {
        const bool inside = x >= 24 && x < 40 && y >= 24 && y < 40;
        return packedColor(inside ? 0xFF0000FF : kBackground);
    }));
}

TEST_F(ParticleBatchNodeTest, ChildrenKeepBlocksInZOrder) {
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(white(), 10);
    ParticleSystemQuad* hundred = still(100, Color4F(1, 1, 1, 1), 2.0f);
    ParticleSystemQuad* fifty = still(50, Color4F(1, 1, 1, 1), 2.0f);
    ParticleSystemQuad* thirty = still(30, Color4F(1, 1, 1, 1), 2.0f);
    // A distinct texture rectangle shows where the hundred's quads go.
    hundred->setTextureWithRect(white(), Rect(0, 0, 1, 1));
    batch->addChild(hundred, 0);
    EXPECT_FLOAT_EQ(batch->getTextureAtlas()->getQuads()[0].tr.texCoords.u, 0.5f);
    batch->addChild(fifty, -1);
    batch->addChild(thirty, 1);
    EXPECT_EQ(batch->getChildren().at(0), fifty);
    EXPECT_EQ(batch->getChildren().at(1), hundred);
    EXPECT_EQ(fifty->getAtlasIndex(), 0);
    EXPECT_EQ(hundred->getAtlasIndex(), 50);
    EXPECT_EQ(thirty->getAtlasIndex(), 150);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 180);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 180);
    EXPECT_FLOAT_EQ(batch->getTextureAtlas()->getQuads()[50].tr.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(batch->getTextureAtlas()->getQuads()[0].tr.texCoords.u, 1.0f);
    EXPECT_EQ(hundred->getQuads(), nullptr);

    // Past the last child: its block goes to the end.
    batch->reorderChild(fifty, 5);
    EXPECT_EQ(hundred->getAtlasIndex(), 0);
    EXPECT_EQ(thirty->getAtlasIndex(), 100);
    EXPECT_EQ(fifty->getAtlasIndex(), 130);
    EXPECT_FLOAT_EQ(batch->getTextureAtlas()->getQuads()[0].tr.texCoords.u, 0.5f);

    // Removal shifts the blocks behind down; the system draws itself again.
    batch->removeChild(hundred, true);
    EXPECT_EQ(thirty->getAtlasIndex(), 0);
    EXPECT_EQ(fifty->getAtlasIndex(), 30);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 80);
    EXPECT_NE(hundred->getQuads(), nullptr);
    EXPECT_EQ(hundred->getTexture(), white());
}

TEST_F(ParticleBatchNodeTest, SeveralSystemsDrawInOneCall) {
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(white(), 4);
    const Color4F colours[3] = {Color4F(1, 0, 0, 1), Color4F(0, 1, 0, 1), Color4F(0, 0, 1, 1)};
    ParticleSystemQuad* systems[3];
    for (int i = 0; i < 3; ++i) {
        systems[i] = still(2, colours[i], 8.0f);
        systems[i]->setPosition(Vec2(12.0f + 20.0f * static_cast<float>(i), 32));
        batch->addChild(systems[i], i);
        systems[i]->addParticles(1);
        systems[i]->updateWithNoTime();
    }
    {
        test::GLCallJournal journal;
        render(batch);
        EXPECT_EQ(journal.count("glDrawElements"), 1u);
    }
    EXPECT_TRUE(isColor(12, 32, packedColor(0xFF0000FF)));
    EXPECT_TRUE(isColor(32, 32, packedColor(0x00FF00FF)));
    EXPECT_TRUE(isColor(52, 32, packedColor(0x0000FFFF)));
    EXPECT_TRUE(isColor(32, 50, packedColor(kBackground)));

    // A particle that dies leaves no stale quad behind.
    ParticleData& data = const_cast<ParticleData&>(systems[1]->getParticleData());
    data.timeToLive[0] = 0.0f;
    systems[1]->updateWithNoTime();
    renderer->clear();
    render(batch);
    EXPECT_TRUE(isColor(32, 32, packedColor(kBackground)));
    EXPECT_TRUE(isColor(12, 32, packedColor(0xFF0000FF)));
}

TEST_F(ParticleBatchNodeTest, EmptyBatchSubmitsNothingAndStrangersAreRefused) {
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(white(), 4);
    {
        test::GLCallJournal journal;
        render(batch);
        EXPECT_EQ(journal.count("glDrawElements"), 0u);
    }
    test::LogCapture logs;
    batch->addChild(Node::create());
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_TRUE(logs.contains("only ParticleSystemQuad"));
    // A batched system keeps the block it was given.
    ParticleSystemQuad* system = still(10, Color4F(1, 1, 1, 1), 2.0f);
    batch->addChild(system);
    system->setTotalParticles(500);
    EXPECT_EQ(system->getTotalParticles(), 10);
    system->setTotalParticles(5);
    EXPECT_EQ(system->getTotalParticles(), 10);
    EXPECT_TRUE(logs.contains("keeps its block of 10"));
}

// A script's `new` makes the node and runs only its plain `init`: it draws
// nothing, takes a texture and then draws the systems it is given. Even a
// node never initialised has an (empty) atlas to draw.
TEST_F(ParticleBatchNodeTest, ABatchMadeWithThePlainInitDrawsOnceGivenATexture) {
    auto* bare = new ParticleBatchNode();
    bare->autorelease();
    ASSERT_NE(bare->getTextureAtlas(), nullptr);
    render(bare);
    auto* batch = new ParticleBatchNode();
    batch->autorelease();
    ASSERT_TRUE(batch->init());
    ASSERT_NE(batch->getTextureAtlas(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    {
        test::GLCallJournal journal;
        render(batch);
        EXPECT_EQ(journal.count("glDrawElements"), 0u);
    }
    batch->setTexture(white());
    ParticleSystemQuad* system = still(1, Color4F(0, 1, 0, 1), 16.0f);
    batch->addChild(system);
    ASSERT_EQ(batch->getChildrenCount(), 1u);
    system->setPosition(Vec2(32, 32));
    system->addParticles(1);
    system->updateWithNoTime();
    render(batch);
    EXPECT_TRUE(isColor(32, 32, packedColor(0x00FF00FF)));
}

}  // namespace
}  // namespace lark
