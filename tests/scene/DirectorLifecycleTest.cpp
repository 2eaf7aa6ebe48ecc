#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventCustom.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/RenderState.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using ::testing::ElementsAre;

class DirectorLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { director = test::startHeadlessDirector(Size(960.0f, 640.0f)); }

    void TearDown() override {
        test::shutDownDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    Director* director = nullptr;
};

TEST_F(DirectorLifecycleTest, TheCachesBelowTheDirectorAreTornDownInTheirFixedOrder) {
    EXPECT_THAT(
        director->getCacheTeardownSteps().names(),
        ElementsAre(Director::kLineShaderStep, Director::kProgramCacheStep, Director::kProgramStateCacheStep,
                    Director::kFileUtilsStep, Director::kTaskPoolStep, Director::kGLStateCacheStep,
                    Director::kRenderStateStep, Director::kSystemFontFacesStep));
    EXPECT_THAT(
        director->getCachePurgeSteps().names(),
        ElementsAre(Director::kTextureCacheStep, Director::kFileUtilsStep, Director::kSystemFontFacesStep));
}

TEST_F(DirectorLifecycleTest, PurgingCachedDataForgetsResolvedFilePaths) {
    test::TempDir tmp("director-purge");
    ASSERT_TRUE(tmp.ok());
    std::filesystem::create_directories(tmp / "old");
    std::filesystem::create_directories(tmp / "new");
    tmp.write("old/a.png", "old");
    tmp.write("new/a.png", "new");
    FileUtils* files = FileUtils::getInstance();
    files->setSearchPaths({tmp / "old"});
    ASSERT_EQ(files->fullPathForFilename("a.png"), tmp / "old/a.png");

    // Adding a search path keeps what was resolved before.
    files->addSearchPath(tmp / "new", true);
    ASSERT_EQ(files->fullPathForFilename("a.png"), tmp / "old/a.png");

    director->purgeCachedData();
    EXPECT_EQ(files->fullPathForFilename("a.png"), tmp / "new/a.png");
}

TEST_F(DirectorLifecycleTest, ALaterCacheRunsInThePlaceItTakes) {
    std::vector<std::string> journal;
    bool renderStatesAliveAtFonts = false;
    director->getCacheTeardownSteps().addBefore(Director::kLineShaderStep, "fonts", [&] {
        journal.push_back("fonts");
        renderStatesAliveAtFonts = RenderState::getDefaultStateBlock() != nullptr;
    });
    director->getCacheTeardownSteps().add("textures", [&] {
        journal.push_back("textures");
        // The render states went before.
        EXPECT_EQ(RenderState::getDefaultStateBlock(), nullptr);
    });
    director->getCachePurgeSteps().addBefore(Director::kFileUtilsStep, "sprite frames",
                                             [&] { journal.push_back("sprite frames"); });

    director->purgeCachedData();
    EXPECT_THAT(journal, ElementsAre("sprite frames"));
    journal.clear();

    director->restart();
    director->mainLoop();
    EXPECT_THAT(journal, ElementsAre("fonts", "textures"));
    EXPECT_TRUE(renderStatesAliveAtFonts);
    // The restart made the render states again; the steps stay registered.
    EXPECT_NE(RenderState::getDefaultStateBlock(), nullptr);
    EXPECT_EQ(director->getCacheTeardownSteps().size(), 10u);

    // They note into this test's journal: gone before the shut-down.
    EXPECT_TRUE(director->getCacheTeardownSteps().remove("fonts"));
    EXPECT_TRUE(director->getCacheTeardownSteps().remove("textures"));
    EXPECT_TRUE(director->getCachePurgeSteps().remove("sprite frames"));
}

TEST_F(DirectorLifecycleTest, ResetListenersLearnWhetherTheDirectorIsGoingAway) {
    // Both a restart and an end reset the director; a reset removes every
    // listener, so each is heard by a listener of its own.
    std::vector<bool> shuttingDown;
    const auto listen = [&] {
        director->getEventDispatcher()->addCustomEventListener(
            Director::EVENT_RESET, [&](EventCustom*) { shuttingDown.push_back(director->isShuttingDown()); });
    };
    EXPECT_FALSE(director->isShuttingDown());
    listen();
    director->restart();
    director->mainLoop();
    listen();
    director->end();
    director->mainLoop();
    EXPECT_THAT(shuttingDown, ElementsAre(false, true));
    director = Director::getInstance();
    EXPECT_FALSE(director->isShuttingDown());
}

TEST_F(DirectorLifecycleTest, TheDirectorIsTheInstalledFrameDriverForItsLife) {
    FrameDriver* driver = FrameDriver::getInstalled();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->getRenderer(), director->getRenderer());
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(driver->getContentScaleFactor(), 2.0f);

    test::shutDownDirector();
    EXPECT_EQ(FrameDriver::getInstalled(), nullptr);
    director = Director::getInstance();
    EXPECT_NE(FrameDriver::getInstalled(), nullptr);
    EXPECT_EQ(FrameDriver::installedRenderer(), director->getRenderer());
}

TEST_F(DirectorLifecycleTest, TheAnimationTimeIsTheFramesDrawnTimesTheInterval) {
    director->setAnimationInterval(0.5f);
    director->runWithScene(Scene::create());
    for (int i = 0; i < 3; ++i) {
        director->mainLoop();
    }
    EXPECT_EQ(FrameDriver::installedAnimationTime(), 1.5f);
}

}  // namespace
}  // namespace lark
