/*
 * Follows a director through purges, restarts, ends and a stopped animation, and checks in which
 * order its services go and come back. The tests register steps, listeners or probe objects that
 * note into a local journal, ask for a restart or an end, run mainLoop() and then compare the
 * journal. A reset runs from the scene's exit through the script stop steps, the draining of the
 * pool and the engine end steps to the cache teardown steps. After an end the tests fetch the
 * director again through getInstance() before using it. Steps survive a restart, so those that
 * capture a test's locals have to be removed before the locals go.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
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
#include "lark/scene/DirectorResetHook.h"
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

    // The pool is cleared after the shut-down, so objects still waiting in it do not reach the
    // next test. The script engine is removed last for the same reason: its manager is shared
    // between tests.
    void TearDown() override {
        test::shutDownDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    Director* director = nullptr;
};

TEST_F(DirectorLifecycleTest, TheCachesBelowTheDirectorAreTornDownInTheirFixedOrder) {
    // ElementsAre compares the whole list in order, so a new, missing or moved built-in step fails
    // here and the list has to be updated with it.
    EXPECT_THAT(
        director->getCacheTeardownSteps().names(),
        ElementsAre(Director::kLineShaderStep, Director::kProgramCacheStep, Director::kProgramStateCacheStep,
                    Director::kFileUtilsStep, Director::kTaskPoolStep, Director::kGLStateCacheStep,
                    Director::kRenderStateStep, Director::kSystemFontFacesStep));
    // A purge runs its own, shorter list. File utilities and font faces stand in both lists, while
    // the texture cache is a built-in step of the purge alone.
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
    // This first lookup makes the file utilities remember old/a.png as the answer for "a.png".
    ASSERT_EQ(files->fullPathForFilename("a.png"), tmp / "old/a.png");

    // Adding a search path keeps what was resolved before.
    files->addSearchPath(tmp / "new", true);
    // The new directory is searched first from now on, so a fresh search would give new/a.png.
    // Getting the old path shows that the answer was remembered.
    ASSERT_EQ(files->fullPathForFilename("a.png"), tmp / "old/a.png");

    // The purge forgets the resolved names but keeps the search paths, or the file in "new" could
    // not be found afterwards.
    director->purgeCachedData();
    EXPECT_EQ(files->fullPathForFilename("a.png"), tmp / "new/a.png");
}

TEST_F(DirectorLifecycleTest, ALaterCacheRunsInThePlaceItTakes) {
    std::vector<std::string> journal;
    // Starts as false so that a "fonts" step that never runs fails the check as well.
    bool renderStatesAliveAtFonts = false;
    // The line shader step is the first built-in one, so "fonts" runs ahead of the whole list,
    // with the render states still in place.
    director->getCacheTeardownSteps().addBefore(Director::kLineShaderStep, "fonts", [&] {
        journal.push_back("fonts");
        renderStatesAliveAtFonts = RenderState::getDefaultStateBlock() != nullptr;
    });
    // A plain add() appends, which puts "textures" behind the render state step.
    director->getCacheTeardownSteps().add("textures", [&] {
        journal.push_back("textures");
        // The render states went before.
        EXPECT_EQ(RenderState::getDefaultStateBlock(), nullptr);
    });
    director->getCachePurgeSteps().addBefore(Director::kFileUtilsStep, "sprite frames",
                                             [&] { journal.push_back("sprite frames"); });

    director->purgeCachedData();
    // Only the purge step has run: a purge leaves the teardown steps alone.
    EXPECT_THAT(journal, ElementsAre("sprite frames"));
    journal.clear();

    director->restart();
    director->mainLoop();
    EXPECT_THAT(journal, ElementsAre("fonts", "textures"));
    EXPECT_TRUE(renderStatesAliveAtFonts);
    // The restart made the render states again; the steps stay registered.
    EXPECT_NE(RenderState::getDefaultStateBlock(), nullptr);
    // Eight built-in steps and the two added here make ten, so the restart neither dropped nor
    // doubled a step.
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
    // The flag is read inside the callback, during the reset itself. Reading it after the main
    // loop would not tell what a listener sees.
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
    // The ended director is not touched again: the new instance starts with the flag cleared.
    director = Director::getInstance();
    EXPECT_FALSE(director->isShuttingDown());
}

TEST_F(DirectorLifecycleTest, AResetHookHearsTheNextResetOnceIfItStillLives) {
    // Once: the reset removes every listener, the hook's too; a hook that
    // outlives it goes without harm, and one gone before it hears nothing.
    int heard = 0;
    auto hook = std::make_unique<DirectorResetHook>([&heard] { ++heard; });
    int gone = 0;
    // This hook is destroyed within the same statement, before the first restart, so its count has
    // to stay at 0.
    std::make_unique<DirectorResetHook>([&gone] { ++gone; }).reset();
    director->restart();
    director->mainLoop();
    // The first reset has already removed the hook's listener, so this second one leaves the count
    // at 1.
    director->restart();
    director->mainLoop();
    hook.reset();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(gone, 0);
    // Registers with the director that is about to end and is destroyed only at the end of the
    // test, when another director exists. Its one call takes the count from 1 to 2.
    DirectorResetHook atTheEnd([&heard] { ++heard; });
    director->end();
    director->mainLoop();
    director = Director::getInstance();
    EXPECT_EQ(heard, 2);
}

TEST_F(DirectorLifecycleTest, TheDirectorIsTheInstalledFrameDriverForItsLife) {
    FrameDriver* driver = FrameDriver::getInstalled();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->getRenderer(), director->getRenderer());
    director->setContentScaleFactor(2.0f);
    // The scale was changed on the director and is read through the driver, so the driver must
    // pass on the current value and not one taken at installation.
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
    // Three frames at 0.5 give 1.5, which a float holds exactly, so plain equality works. The sum
    // also relies on no frame having been drawn before the loop.
    EXPECT_EQ(FrameDriver::installedAnimationTime(), 1.5f);
}

// Notes when it goes, and whether the texture cache was still there.
class TeardownProbe : public Ref {
public:
    TeardownProbe(std::vector<std::string>* journal, const char* name) : _journal(journal), _name(name) {}
    ~TeardownProbe() override {
        // Asked at the moment of destruction, so the note tells on which side of the cache
        // teardown the pool was drained.
        const bool cacheAlive = Director::getInstance()->getTextureCache() != nullptr;
        _journal->push_back(_name + (cacheAlive ? " gone, caches alive" : " gone, caches gone"));
    }

private:
    // Borrowed: the vector has to outlive the probe, which may be destroyed long after the code
    // that made it has returned.
    std::vector<std::string>* _journal;
    std::string _name;
};

// A scene whose exit (the game's last hook) lets go of a probe the way a
// script does: into the pool.
class ExitingScene : public Scene {
public:
    explicit ExitingScene(std::vector<std::string>* journal) : _journal(journal) {}
    // The probe is only handed to the pool here. Its "gone" note therefore comes when the pool is
    // drained, not while the scene exits.
    void onExit() override {
        _journal->push_back("scene exits");
        (new TeardownProbe(_journal, "exit's probe"))->autorelease();
        Scene::onExit();
    }

private:
    std::vector<std::string>* _journal;
};

TEST_F(DirectorLifecycleTest, AResetStopsScriptDrainsThenEndsTheEnginesBeforeTheCaches) {
    // The end and a restart alike: the game's last hooks, its scripts stop
    // (what they held is let go), all of it goes while the caches live, then
    // the engines that use them end, then the caches.
    for (const bool ending : {false, true}) {
        std::vector<std::string> journal;
        auto* scene = new ExitingScene(&journal);
        director->runWithScene(scene);
        // Gives up the test's own reference, so the scene lives on through the director alone.
        scene->release();
        director->mainLoop();
        director->getScriptStopSteps().add("scripts", [&journal] {
            journal.push_back("scripts stop");
            (new TeardownProbe(&journal, "script's probe"))->autorelease();
        });
        director->getEngineEndSteps().add("engines", [&journal] { journal.push_back("engines end"); });
        director->getCacheTeardownSteps().addBefore(Director::kLineShaderStep, "first cache",
                                                    [&journal] { journal.push_back("caches go"); });
        if (ending) {
            director->end();
        } else {
            director->restart();
        }
        director->mainLoop();
        // Both probes go after "scripts stop", although the first was let go during the scene's
        // exit: one drain follows the two stages. They leave in the order in which they entered
        // the pool.
        EXPECT_THAT(journal, ElementsAre("scene exits", "scripts stop", "exit's probe gone, caches alive",
                                         "script's probe gone, caches alive", "engines end", "caches go"))
            << (ending ? "end" : "restart");
        director = Director::getInstance();
        // A restart keeps its steps: gone before the next case.
        director->getScriptStopSteps().remove("scripts");
        // The steps capture this pass's journal by reference, and it is destroyed at the closing
        // brace.
        director->getEngineEndSteps().remove("engines");
        director->getCacheTeardownSteps().remove("first cache");
    }
}

TEST_F(DirectorLifecycleTest, AStoppedDirectorStillDrainsWhatWasLetGo) {
    std::vector<std::string> journal;
    director->runWithScene(Scene::create());
    director->mainLoop();
    director->stopAnimation();
    // Taken after the stop, so the comparison below covers just the one mainLoop() that follows.
    const uint32_t frames = director->getTotalFrames();
    (new TeardownProbe(&journal, "probe"))->autorelease();
    director->mainLoop();
    EXPECT_THAT(journal, ElementsAre("probe gone, caches alive"));
    // The loop drained the pool yet drew nothing: an unchanged count tells the stopped frame from
    // a normal one.
    EXPECT_EQ(director->getTotalFrames(), frames);
}

}  // namespace
}  // namespace lark
