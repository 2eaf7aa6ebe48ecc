// What a script lets go leaves the texture limit at once, though the objects
// themselves wait for the frame's drain: a level change made in one script
// call (the old level removed, unused textures dropped, the new level
// loaded) loads the whole new level within a limit that holds one level;
// a texture whose last owner let go gives its memory back at once; what is
// let go and taken again meanwhile keeps what it shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/PoolManager.h"
#include "lark/base/Ref.h"
#include "lark/platform/TextureMemory.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Node.h"
#include "lark/scene/RenderTexture.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/TextureCache.h"
#include "tests/scene/TextureCacheFixture.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::kBlueTexel;
using test::kGreenTexel;
using test::TextureCacheTest;

// 16 x 16 RGBA: 1024 bytes a texture.
constexpr int kSide = 16;
constexpr uint64_t kTextureBytes = kSide * kSide * 4;
constexpr int kLevelTextures = 5;

// Deletions held, as while a script function runs; the frame's drain after.
class ScriptCall {
public:
    ScriptCall() { Ref::holdDeletions(); }
    ~ScriptCall() {
        Ref::endDeletionHold();
        PoolManager::getInstance()->drain();
    }
};

class LetGoTexturesTest : public TextureCacheTest {
protected:
    void SetUp() override {
        TextureCacheTest::SetUp();
        if (context == nullptr) {
            return;
        }
        for (int i = 0; i < kLevelTextures; ++i) {
            png(oldName(i), kGreenTexel, kSide, kSide);
            png(newName(i), kBlueTexel, kSide, kSide);
        }
        PoolManager::getInstance()->drain();
        base = TextureMemory::getHeldBytes();
        // Room for one level's textures and one image decoded on the way.
        TextureMemory::setLimit(base + kLevelTextures * kTextureBytes + kTextureBytes / 2);
    }
    void TearDown() override {
        TextureMemory::setLimit(TextureMemory::kDefaultLimit);
        TextureCacheTest::TearDown();
    }

    static std::string oldName(int i) { return "old" + std::to_string(i) + ".png"; }
    static std::string newName(int i) { return "new" + std::to_string(i) + ".png"; }

    // The old level as a scene holds it: a node retained by its parent with
    // one sprite per texture, some showing a sprite frame of their own.
    Node* oldLevel() {
        Node* level = Node::create();
        level->retain();
        for (int i = 0; i < kLevelTextures; ++i) {
            Sprite* sprite = nullptr;
            if (i % 2 == 0) {
                sprite = Sprite::create(oldName(i));
            } else {
                Texture2D* texture = cache->addImage(oldName(i));
                sprite = Sprite::createWithSpriteFrame(
                    SpriteFrame::createWithTexture(texture, Rect(0, 0, kSide, kSide)));
            }
            EXPECT_NE(sprite, nullptr);
            if (sprite != nullptr) {
                level->addChild(sprite);
            }
        }
        PoolManager::getInstance()->drain();
        EXPECT_EQ(TextureMemory::getHeldBytes(), base + kLevelTextures * kTextureBytes);
        return level;
    }

    int loadNewLevel(Node* into) {
        int loaded = 0;
        for (int i = 0; i < kLevelTextures; ++i) {
            if (Sprite* sprite = Sprite::create(newName(i))) {
                into->addChild(sprite);
                ++loaded;
            }
        }
        return loaded;
    }

    uint64_t base = 0;
};

TEST_F(LetGoTexturesTest, ALevelChangeInOneScriptCallLoadsTheWholeNewLevel) {
    Node* level = oldLevel();
    Node* next = Node::create();
    next->retain();
    {
        test::LogCapture logs;
        ScriptCall call;
        level->release();  // its parent lets it go: it waits for the drain
        EXPECT_EQ(level->getChildrenCount(), static_cast<size_t>(kLevelTextures));
        cache->removeUnusedTextures();
        EXPECT_EQ(TextureMemory::getHeldBytes(), base)
            << "the let-go level's textures are given back at once";
        EXPECT_EQ(loadNewLevel(next), kLevelTextures);
        EXPECT_FALSE(logs.contains("Texture memory:"));
    }
    EXPECT_EQ(TextureMemory::getHeldBytes(), base + kLevelTextures * kTextureBytes);
    for (int i = 0; i < kLevelTextures; ++i) {
        EXPECT_EQ(cache->getTextureForKey(oldName(i)), nullptr);
        EXPECT_NE(cache->getTextureForKey(newName(i)), nullptr);
    }
    next->release();
}

TEST_F(LetGoTexturesTest, ATextureWhoseLastOwnerLetGoGivesItsMemoryBackAtOnce) {
    struct Case {
        const char* name;
        // Lets every texture of the level go, by key or all at once.
        void (*letGo)(TextureCache*, const std::vector<std::string>&);
    };
    const Case cases[] = {
        {"removeTextureForKey",
         [](TextureCache* c, const std::vector<std::string>& keys) {
             for (const std::string& key : keys) {
                 c->removeTextureForKey(key);
             }
         }},
        {"removeUnusedTextures",
         [](TextureCache* c, const std::vector<std::string>&) { c->removeUnusedTextures(); }},
        {"removeAllTextures",
         [](TextureCache* c, const std::vector<std::string>&) { c->removeAllTextures(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> keys;
        std::vector<Texture2D*> textures;
        for (int i = 0; i < kLevelTextures; ++i) {
            keys.push_back(oldName(i));
            textures.push_back(cache->addImage(oldName(i)));
            ASSERT_NE(textures.back(), nullptr);
        }
        ScriptCall call;
        c.letGo(cache, keys);
        for (Texture2D* texture : textures) {
            // Alive until the drain, without its GL texture.
            EXPECT_EQ(texture->getReferenceCount(), 1u);
            EXPECT_EQ(texture->getName(), 0u);
        }
        EXPECT_EQ(TextureMemory::getHeldBytes(), base);
        Node* next = Node::create();
        EXPECT_EQ(loadNewLevel(next), kLevelTextures);
        cache->removeAllTextures();
    }
}

TEST_F(LetGoTexturesTest, WhatIsTakenAgainInTheSameCallKeepsItsTexture) {
    Node* level = oldLevel();
    Node* other = Node::create();
    other->retain();
    Sprite* moved = dynamic_cast<Sprite*>(level->getChildren().at(0));
    ASSERT_NE(moved, nullptr);
    Texture2D* movedTexture = moved->getTexture();
    {
        ScriptCall call;
        // A sprite moved without a retain (parked, then adopted), and the
        // whole old level taken back by its parent.
        moved->removeFromParent();
        other->addChild(moved);
        level->release();
        level->retain();
        cache->removeUnusedTextures();
        EXPECT_NE(movedTexture->getName(), 0u);
        EXPECT_EQ(cache->getTextureForKey(oldName(0)), movedTexture);
    }
    for (int i = 0; i < kLevelTextures; ++i) {
        Texture2D* texture = cache->getTextureForKey(oldName(i));
        ASSERT_NE(texture, nullptr) << oldName(i);
        EXPECT_NE(texture->getName(), 0u) << oldName(i);
    }
    EXPECT_EQ(TextureMemory::getHeldBytes(), base + kLevelTextures * kTextureBytes);
    level->release();
    other->release();
}

// A render texture let go with nothing else holding its texture gives its
// pixels back at once; one its sprite's texture is shared with keeps them;
// one taken again afterwards refuses to draw and read, with one line.
TEST_F(LetGoTexturesTest, ALetGoRenderTextureGivesItsPixelsBackUnlessTheyAreShared) {
    TextureMemory::setLimit(TextureMemory::kDefaultLimit);
    const uint64_t one = 64u * 64u * 4u;
    RenderTexture* dropped = RenderTexture::create(64, 64);
    RenderTexture* shared = RenderTexture::create(64, 64);
    ASSERT_NE(dropped, nullptr);
    ASSERT_NE(shared, nullptr);
    dropped->retain();
    shared->retain();
    Sprite* showing = Sprite::createWithTexture(shared->getSprite()->getTexture());
    showing->retain();
    PoolManager::getInstance()->drain();
    EXPECT_EQ(TextureMemory::getHeldBytes(), base + 2 * one);
    {
        test::LogCapture logs;
        ScriptCall call;
        dropped->release();
        shared->release();
        EXPECT_EQ(TextureMemory::getHeldBytes(), base + one) << "the shared one keeps its pixels";
        // Taken again: it refuses what needs its pixels.
        dropped->retain();
        dropped->begin();
        EXPECT_EQ(dropped->newImage(), nullptr);
        EXPECT_TRUE(logs.contains("RenderTexture::begin: its pixels were given back"));
        EXPECT_FALSE(dropped->isDrawing());
    }
    EXPECT_NE(showing->getTexture()->getName(), 0u);
    dropped->release();
    showing->release();
    PoolManager::getInstance()->drain();
    EXPECT_EQ(TextureMemory::getHeldBytes(), base);
}

}  // namespace
}  // namespace lark
