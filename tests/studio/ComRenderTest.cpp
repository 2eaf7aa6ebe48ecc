// The editor's render component: the node it is given or builds from a
// description (both forms) of the files the fixture writer names, and how
// the node joins the owner.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "lark/base/ObjectFactory.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Node.h"
#include "lark/scene/ParticleSystemQuad.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/scene/TMXTiledMap.h"
#include "lark/studio/ComRender.h"
#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/ui/Layout.h"
#include "tests/studio/ComponentDescriptionFixtures.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

class ComRenderTest : public lark::test::DirectorGLTest {
protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        ArmatureDataManager::destroyInstance();
        // After the director's start, whose reset makes file lookup afresh.
        searchPath = std::make_unique<ScopedFixtureSearchPath>();
    }
    void TearDown() override {
        searchPath.reset();
        ArmatureDataManager::destroyInstance();
        DirectorGLTest::TearDown();
    }

    // A component that read the description, and what it read.
    struct Read {
        ComRender* component;
        bool result;
    };
    static Read read(const std::string& name, Form form) {
        ComRender* component = ComRender::create();
        ComponentDescriptionFixture fixture(name, form, "render");
        return {component, component->loadSettings(fixture.data())};
    }

    std::unique_ptr<ScopedFixtureSearchPath> searchPath;
};

const Form kForms[] = {Form::Json, Form::Binary};

TEST_F(ComRenderTest, TheFactoryMakesOneNamedLKComRenderWithoutANode) {
    auto* render = dynamic_cast<ComRender*>(lark::ObjectFactory::getInstance()->createObject("ComRender"));
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->getName(), "LKComRender");
    EXPECT_EQ(render->getNode(), nullptr);
}

TEST_F(ComRenderTest, TheNodeIsKeptWhileTheComponentHoldsIt) {
    lark::Node* first = lark::Node::create();
    lark::Node* second = lark::Node::create();
    const uint32_t firstCount = first->getReferenceCount();
    ComRender* render = ComRender::create(first, "holder");
    EXPECT_EQ(render->getName(), "holder");
    EXPECT_EQ(render->getNode(), first);
    EXPECT_EQ(first->getReferenceCount(), firstCount + 1u);
    render->setNode(second);
    EXPECT_EQ(first->getReferenceCount(), firstCount);
    render->setNode(nullptr);
    EXPECT_EQ(render->getNode(), nullptr);
    EXPECT_EQ(ComRender::create(nullptr, "empty")->getNode(), nullptr);
}

TEST_F(ComRenderTest, TheOwnerAddsTheNodeOnceAndLetsItGoWithTheComponent) {
    lark::Node* owner = lark::Node::create();
    lark::Node* node = lark::Node::create();
    ComRender* render = ComRender::create(node, "render");
    ASSERT_TRUE(owner->addComponent(render));
    EXPECT_EQ(node->getParent(), owner);
    // Entering again adds nothing: the node has its parent.
    owner->onEnter();
    owner->onExit();
    EXPECT_EQ(owner->getChildrenCount(), 1u);

    // A node that has a parent already is not taken from it.
    lark::Node* elsewhere = lark::Node::create();
    lark::Node* parented = lark::Node::create();
    elsewhere->addChild(parented);
    lark::Node* secondOwner = lark::Node::create();
    ASSERT_TRUE(secondOwner->addComponent(ComRender::create(parented, "second")));
    EXPECT_EQ(parented->getParent(), elsewhere);
    EXPECT_EQ(secondOwner->getChildrenCount(), 0u);

    ASSERT_TRUE(owner->removeComponent("render"));
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(owner->getChildrenCount(), 0u);
}

TEST_F(ComRenderTest, NoNodeNoChild) {
    lark::Node* owner = lark::Node::create();
    ASSERT_TRUE(owner->addComponent(ComRender::create()));
    owner->onEnter();
    EXPECT_EQ(owner->getChildrenCount(), 0u);
    owner->onExit();
}

// Descriptions that give no node, in both forms.
TEST_F(ComRenderTest, UnusableDescriptionsGiveFalseAndNoNode) {
    const char* const kRefused[] = {
        "sprite_jpeg",                   // neither ".png" nor ".pvr.ccz"
        "sprite_frame_unknown",          // no such frame in the sheet
        "sprite_frame_not_plist",        // a sheet path without ".plist"
        "frame_not_sprite",              // sprite frames make sprites only
        "resource_type_2",               // neither a file nor a frame
        "tile_map_wrong_ending",         // a map path without ".tmx"
        "armature_broken_json",          // the text is no JSON
        "armature_no_armatures",         // an empty "armature_data"
        "armature_no_armatures_binary",  // the same in binary
        "armature_xml",                  // no armature reader by that ending
        "gui_xml",                       // no UI reader by that ending
        "unknown_class",                 // no such render node
        "path_only",                     // no resource type
        "no_file_data",                  // file data null (binary: no members)
        "no_file_named",                 // neither a path nor a sheet
    };
    for (Form form : kForms) {
        for (const char* name : kRefused) {
            const Read result = read(name, form);
            EXPECT_FALSE(result.result) << name << " " << formName(form);
            EXPECT_EQ(result.component->getNode(), nullptr) << name << " " << formName(form);
        }
    }
}

TEST_F(ComRenderTest, ABrokenArmatureFileIsNamedInTheLog) {
    lark::test::LogCapture log;
    EXPECT_FALSE(read("armature_broken_json", Form::Json).result);
    EXPECT_TRUE(log.contains("read json file[")) << "no line names the file";
    EXPECT_TRUE(log.contains("studio/render/broken.json] error!"));
}

TEST_F(ComRenderTest, AFailedReadKeepsTheNodeItHad) {
    lark::Node* node = lark::Node::create();
    for (Form form : kForms) {
        ComRender* render = ComRender::create(node, "kept");
        ComponentDescriptionFixture fixture("sprite_jpeg", form, "render");
        EXPECT_FALSE(render->loadSettings(fixture.data()));
        EXPECT_EQ(render->getNode(), node) << formName(form);
    }
}

TEST_F(ComRenderTest, NoDescriptionReadsFalse) {
    SceneComponentData nothing;
    EXPECT_FALSE(ComRender::create()->loadSettings(&nothing));
    EXPECT_FALSE(ComRender::create()->loadSettings(nullptr));
}

TEST_F(ComRenderTest, SpritesFromFilesAndTheNameFallsBackToTheClass) {
    for (Form form : kForms) {
        const Read named = read("sprite", form);
        ASSERT_TRUE(named.result) << formName(form);
        auto* sprite = dynamic_cast<lark::Sprite*>(named.component->getNode());
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getContentSize().width, 12.0f);
        EXPECT_EQ(named.component->getName(), "star");
        const Read unnamed = read("sprite_unnamed", form);
        ASSERT_TRUE(unnamed.result);
        EXPECT_EQ(unnamed.component->getName(), "LKSprite") << formName(form);
    }
}

TEST_F(ComRenderTest, ASpriteFrameComesFromTheSheetBesideItsTexture) {
    for (Form form : kForms) {
        lark::SpriteFrameCache::getInstance()->removeSpriteFrames();
        const Read result = read("sprite_frame", form);
        ASSERT_TRUE(result.result) << formName(form);
        auto* sprite = dynamic_cast<lark::Sprite*>(result.component->getNode());
        ASSERT_NE(sprite, nullptr);
        // The moon is the right half of icons.png, which icons.plist names.
        EXPECT_TRUE(sprite->getTextureRect().equals(lark::Rect(16, 0, 16, 16)));
        ASSERT_NE(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 32);
        EXPECT_NE(lark::SpriteFrameCache::getInstance()->getSpriteFrameByName("icon-star.png"), nullptr);
    }
}

TEST_F(ComRenderTest, TileMapsAndParticlesAtTheOwnersOrigin) {
    for (Form form : kForms) {
        const Read map = read("tile_map", form);
        ASSERT_TRUE(map.result) << formName(form);
        auto* tiles = dynamic_cast<lark::TMXTiledMap*>(map.component->getNode());
        ASSERT_NE(tiles, nullptr);
        EXPECT_TRUE(tiles->getMapSize().equals(lark::Size(4, 3)));
        EXPECT_NE(tiles->getLayer("ground"), nullptr);

        const Read particles = read("particles", form);
        ASSERT_TRUE(particles.result) << formName(form);
        auto* system = dynamic_cast<lark::ParticleSystemQuad*>(particles.component->getNode());
        ASSERT_NE(system, nullptr);
        // The file's source position is (100, 200).
        EXPECT_EQ(system->getPosition(), lark::Vec2::ZERO);
        lark::Node* owner = lark::Node::create();
        ASSERT_TRUE(owner->addComponent(particles.component));
        EXPECT_EQ(system->getParent(), owner);
        EXPECT_EQ(system->getPosition(), lark::Vec2::ZERO);
    }
}

TEST_F(ComRenderTest, ArmaturesPlayTheirSelectedAction) {
    struct Case {
        const char* name;
        const char* playing;  // "" for none
    };
    const Case kCases[] = {
        {"armature_json", "walk"},
        {"armature_binary", "walk"},
        // The editor's ".ExportJson" reads as JSON.
        {"armature_exportjson", ""},
        // A binary description without its seventh child plays nothing.
        {"armature_short", ""},
    };
    for (Form form : kForms) {
        for (const Case& c : kCases) {
            ArmatureDataManager::destroyInstance();
            const Read result = read(c.name, form);
            ASSERT_TRUE(result.result) << c.name << " " << formName(form);
            auto* armature = dynamic_cast<Armature*>(result.component->getNode());
            ASSERT_NE(armature, nullptr) << c.name;
            EXPECT_EQ(armature->getName(), "hero");
            EXPECT_NE(armature->getArmatureData(), nullptr) << c.name;
            EXPECT_EQ(armature->getAnimation()->isPlaying(), c.playing[0] != '\0') << c.name;
            if (c.playing[0] != '\0') {
                EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), c.playing) << c.name;
            }
        }
    }
}

TEST_F(ComRenderTest, AGuiComponentLoadsItsUiFileInBothForms) {
    for (Form form : kForms) {
        for (const char* name : {"gui_json", "gui_binary"}) {
            const Read result = read(name, form);
            ASSERT_TRUE(result.result) << name << " " << formName(form);
            auto* root = dynamic_cast<lark::ui::Layout*>(result.component->getNode());
            ASSERT_NE(root, nullptr) << name;
            EXPECT_EQ(root->getName(), "root");
            EXPECT_EQ(root->getChildrenCount(), 3u);
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
