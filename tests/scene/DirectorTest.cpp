/*
 * Checks how the Director runs its frame loop, measures time, pauses, switches scenes and shuts
 * down, without a real window or clock. Scenes, nodes, the headless view and event listeners write
 * their calls as short strings into one shared journal, and the tests compare that journal with
 * the exact sequence they expect. The time source reads a clock field that the tests move by hand,
 * so the time steps are exact. Scene requests mostly take effect inside the next main loop, hence
 * the usual pattern: make a request, run a frame, take the journal. Since a frame also drains the
 * autorelease pool, a new scene has to reach the director, or be retained, before the next frame
 * runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lark/actions/TransitionScene.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/Configuration.h"
#include "lark/base/EventCustom.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/Value.h"
#include "lark/platform/TextureMemory.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "lark/scene/TextureCache.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::HeadlessGLView;
using test::LogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Journal = std::vector<std::string>;

// Notes every life-cycle call, then runs the real one.
template <class Base>
class Recording : public Base {
public:
    Recording(std::string name, Journal* journal) : _name(std::move(name)), _journal(journal) {}

    // The note is written before the base call, here and in the other overrides, so whatever the
    // base class sets off in other recorded objects appears after this object's own entry.
    void onEnter() override {
        note("onEnter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("onEnterTransitionDidFinish");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("onExitTransitionDidStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        note("onExit");
        Base::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Base::cleanup();
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        note("visit");
        Base::visit(renderer, parentTransform, parentFlags);
    }

private:
    // Builds entries such as "A.onEnter" from the object's name and the call; the expected
    // sequences in the tests are spelled the same way.
    void note(const char* call) { _journal->push_back(_name + "." + call); }

    std::string _name;
    // Borrowed, not owned. The journal has to outlive the object, which is why the fixture shuts
    // the director down and clears the pool before its own fields go away.
    Journal* _journal;
};

using RecordingScene = Recording<Scene>;
using RecordingTransition = Recording<TransitionScene>;
using RecordingDirectorNode = Recording<Node>;

// Creates an object whose creator's reference belongs to the autorelease pool. The returned
// pointer stays good until the pool is next drained, normally at the end of a frame, unless
// somebody retains the object first.
template <class T>
T* makeAutoreleased(const std::string& name, Journal* journal) {
    auto* object = new T(name, journal);
    object->autorelease();
    return object;
}

// Answers every event with 0 and notes what it was sent.
class RecordingDirectorEngine : public ScriptEngineProtocol {
public:
    explicit RecordingDirectorEngine(Journal* journal) : _journal(journal) {}

    ScriptType scriptType() override { return kScriptTypeNone; }
    // An event of type 11 without data is noted as "script.11.null"; with data it would be
    // "script.11". The number is written as it is, so a changed enum value shows up as a failing
    // comparison.
    int sendScriptEvent(ScriptEventRecord* event) override {
        _journal->push_back("script." + std::to_string(event->type) +
                            (event->data == nullptr ? ".null" : ""));
        return 0;
    }

private:
    Journal* _journal;
};

// Gives each test a new director with a 960 by 640 headless view, a hand-driven clock and an empty
// journal. The helpers hide the two steps that make up a frame: moving the clock and running the
// loop.
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Start from a fresh director whatever ran before.
        test::shutDownDirector();
        director = Director::getInstance();
        // The director reads the fixture's clock through this lambda, so time stands still unless
        // a test moves it. The lambda captures the fixture, so the director must be gone before
        // the fixture is.
        director->setTimeSource([this] { return clock; });
        view = new HeadlessGLView(Size(960.0f, 640.0f), &journal);
        director->setOpenGLView(view);
        // Gives up the creator's reference, which leaves the director as the sole owner. The view
        // field is then a plain borrowed pointer, and a test that replaces the view must retain
        // the old one if it still wants to look at it.
        view->release();
    }

    void TearDown() override {
        // The director goes first, as its scenes and view still write to the journal while they
        // are shut down. Clearing the pool then frees autoreleased objects that no frame has
        // drained, and the script engine is removed so that the next test starts without one.
        test::shutDownDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    // Moves the clock without running the loop. A negative value turns it back, which the test for
    // a backwards clock relies on.
    void advance(int64_t micros) { clock += std::chrono::microseconds(micros); }

    // One display interval: micros of time pass, then the loop runs.
    void frame(int64_t micros = 16000) {
        // The clock moves before the loop reads it, so the given time becomes the step of this
        // very frame, not of the next one.
        advance(micros);
        director->mainLoop();
    }

    // Notes the director's own events by their names, for example "director_before_update". The
    // listeners belong to the current dispatcher, so they are lost with a restart or a new
    // director and must then be added again.
    void listenToEngineEvents() {
        for (const char* name :
             {Director::EVENT_BEFORE_UPDATE, Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT,
              Director::EVENT_AFTER_DRAW, Director::EVENT_RESET}) {
            director->getEventDispatcher()->addCustomEventListener(
                name, [this](EventCustom* event) { journal.push_back(event->getEventName()); });
        }
    }

    // The scene is held by the autorelease pool alone, so hand it to the director before the next
    // frame runs.
    RecordingScene* scene(const std::string& name) {
        return makeAutoreleased<RecordingScene>(name, &journal);
    }

    // The journal so far, which is then emptied.
    Journal take() {
        Journal taken;
        // Swapping with an empty vector hands the entries over and empties the journal in one
        // step, so the next comparison sees new entries only.
        taken.swap(journal);
        return taken;
    }

    // Only the nodes' entries of the journal, which is then emptied.
    Journal takeNodeCalls() {
        Journal calls;
        for (std::string& entry : take()) {
            // The lengths 5 and 9 are those of "view." and "director_". So "view.poll" and
            // "director_after_draw" are dropped while "A.onEnter" stays, and a scene must not be
            // named "view" or its entries would vanish too.
            if (entry.compare(0, 5, "view.") != 0 && entry.compare(0, 9, "director_") != 0) {
                calls.push_back(std::move(entry));
            }
        }
        return calls;
    }

    Director::Clock::time_point clock{};
    Director* director = nullptr;
    // Borrowed from the director, which holds the reference. The pointer is of no use once the
    // director has been shut down or given another view.
    HeadlessGLView* view = nullptr;
    Journal journal;
};

// ---------------------------------------------------------------------------
// Set-up

TEST_F(DirectorTest, InitialStateAfterInit) {
    // The fixture's director already has a view, which changes the size and enables events.
    // Shutting it down first lets the checks see the bare defaults.
    test::shutDownDirector();
    Director* fresh = Director::getInstance();
    EXPECT_FLOAT_EQ(fresh->getAnimationInterval(), 1.0f / 60);
    EXPECT_FALSE(fresh->isDisplayStats());
    EXPECT_EQ(fresh->getProjection(), Director::Projection::_3D);
    EXPECT_FLOAT_EQ(fresh->getSecondsPerFrame(), 1.0f);
    EXPECT_FLOAT_EQ(fresh->getContentScaleFactor(), 1.0f);
    EXPECT_EQ(fresh->getTotalFrames(), 0u);
    EXPECT_TRUE(fresh->isValid());
    EXPECT_FALSE(fresh->isPaused());
    EXPECT_EQ(fresh->getRunningScene(), nullptr);
    EXPECT_EQ(fresh->getOpenGLView(), nullptr);
    EXPECT_NE(fresh->getScheduler(), nullptr);
    EXPECT_NE(fresh->getActionManager(), nullptr);
    ASSERT_NE(fresh->getEventDispatcher(), nullptr);
    // Events wait for a view.
    EXPECT_FALSE(fresh->getEventDispatcher()->isEnabled());
    EXPECT_EQ(fresh->getWinSize().width, 0.0f);
    EXPECT_EQ(fresh->getVisibleSize().width, 0.0f);
    EXPECT_EQ(fresh->getVisibleOrigin(), Vec2::ZERO);
}

// The director reads these settings while it is being created, so they have to be in place before
// getInstance is called. Each case therefore shuts the old director down, fills the configuration
// and only then asks for a new one.
TEST_F(DirectorTest, InitAppliesTheEngineSettings) {
    struct Case {
        const char* projection;
        Director::Projection expected;
    };
    const Case cases[] = {
        {"2d", Director::Projection::_2D},
        {"3d", Director::Projection::_3D},
        {"custom", Director::Projection::CUSTOM},
        {"isometric", Director::Projection::_3D},  // unknown text: the field keeps its value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projection);
        test::shutDownDirector();  // also drops the settings
        Configuration* settings = Configuration::getInstance();
        settings->setValue("lark.fps", Value(30));
        settings->setValue("lark.display_fps", Value(true));
        settings->setValue("lark.gl.projection", Value(c.projection));
        Director* fresh = Director::getInstance();
        EXPECT_EQ(fresh->getProjection(), c.expected);
        EXPECT_FLOAT_EQ(fresh->getAnimationInterval(), 1.0f / 30);
        EXPECT_TRUE(fresh->isDisplayStats());
    }
}

// The limits are given in megabytes and may be whole numbers, fractions or numeric text. Calling
// setDefaultValues makes the existing director read them again, so no new one is needed for each
// case.
TEST_F(DirectorTest, TheTextureLimitsAreSettings) {
    // The byte counts are shifted by 20 bits for whole megabytes. For 16.5 the table uses 33 half
    // megabytes, 33 << 19, which is 17301504 bytes and keeps the expected value an exact integer.
    // 1e300 is positive but far too large for a byte count in 64 bits, so it falls back to the
    // default as well.
    const struct {
        Value memory;
        Value image;
        uint64_t memoryBytes;
        uint64_t imageBytes;
    } cases[] = {
        {Value(), Value(), TextureMemory::kDefaultLimit, TextureMemory::kDefaultImageLimit},
        {Value(256), Value(16.5), uint64_t(256) << 20, uint64_t(33) << 19},
        {Value("1024"), Value("128"), uint64_t(1024) << 20, uint64_t(128) << 20},
        // Not a positive number of megabytes: the defaults.
        {Value(0), Value(-4), TextureMemory::kDefaultLimit, TextureMemory::kDefaultImageLimit},
        {Value("lots"), Value(1e300), TextureMemory::kDefaultLimit, TextureMemory::kDefaultImageLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memory.getDescription() + " " + c.image.getDescription());
        Configuration* settings = Configuration::getInstance();
        settings->setValue("lark.texture.memory_limit_mb", c.memory);
        settings->setValue("lark.texture.image_limit_mb", c.image);
        director->setDefaultValues();
        EXPECT_EQ(TextureMemory::getLimit(), c.memoryBytes);
        EXPECT_EQ(TextureMemory::getImageLimit(), c.imageBytes);
    }
}

TEST_F(DirectorTest, InstallingAViewTakesItsDesignSizeAndEnablesEvents) {
    EXPECT_EQ(director->getOpenGLView(), view);
    // The fixture has released its own reference, so the one left is the director's.
    EXPECT_EQ(view->getReferenceCount(), 1u);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 960.0f);
    EXPECT_FLOAT_EQ(director->getWinSize().height, 640.0f);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_FLOAT_EQ(director->getVisibleSize().height, 640.0f);

    // The scale factor changes the size in pixels: 960 by 640 at a factor of 2 becomes 1920 by
    // 1280.
    director->setContentScaleFactor(2.0f);
    EXPECT_FLOAT_EQ(director->getWinSizeInPixels().width, 1920.0f);
    EXPECT_FLOAT_EQ(director->getWinSizeInPixels().height, 1280.0f);
}

TEST_F(DirectorTest, ANullViewIsRefusedAndTheCurrentOneKept) {
    LogCapture log;
    director->setOpenGLView(nullptr);
    EXPECT_EQ(director->getOpenGLView(), view);
    EXPECT_TRUE(log.contains("Director::setOpenGLView"));
}

TEST_F(DirectorTest, ReplacingTheViewReleasesTheOldOne) {
    auto* other = new HeadlessGLView(Size(480.0f, 320.0f), &journal);
    // Without this extra reference the old view would be destroyed during the switch, and its
    // count could not be read afterwards. With it the count goes from 2 to 1 when the director
    // lets go.
    view->retain();
    director->setOpenGLView(other);
    other->release();
    EXPECT_EQ(view->getReferenceCount(), 1u);
    view->release();
    EXPECT_FLOAT_EQ(director->getWinSize().width, 480.0f);
}

TEST_F(DirectorTest, ServiceSettersRetainTheNewAndReleaseTheOld) {
    auto* scheduler = new Scheduler();
    Scheduler* old = director->getScheduler();
    // Keeps the old scheduler alive past the switch, so that its count can show that the director
    // released it.
    old->retain();
    director->setScheduler(scheduler);
    // One reference is the test's own from new, the other was taken by the director.
    EXPECT_EQ(scheduler->getReferenceCount(), 2u);
    EXPECT_EQ(old->getReferenceCount(), 1u);
    scheduler->release();
    old->release();
    EXPECT_EQ(director->getScheduler(), scheduler);
}

// ---------------------------------------------------------------------------
// Frame loop

TEST_F(DirectorTest, OneFrameRunsItsStepsInOrder) {
    listenToEngineEvents();
    int target = 0;
    // The address of the local variable serves as the key of the schedule. It has to be
    // unscheduled before the test ends, as the address means nothing once the function returns.
    director->getScheduler()->schedulePerFrame([this](float) { journal.push_back("scheduler.update"); },
                                               &target, 0, false);
    director->runWithScene(scene("A"));
    take();

    frame();
    // The waiting scene is switched in after the update and before drawing. It therefore misses
    // the update events of its first frame but is already drawn in it. The second frame has no
    // enter calls, as there is nothing left to switch.
    EXPECT_THAT(take(), ElementsAre("view.poll", "director_before_update", "scheduler.update",
                                    "director_after_update", "A.onEnter", "A.onEnterTransitionDidFinish",
                                    "view.render", "A.visit", "director_after_visit", "director_after_draw",
                                    "view.swap"));
    EXPECT_EQ(director->getTotalFrames(), 1u);

    frame();
    EXPECT_THAT(take(), ElementsAre("view.poll", "director_before_update", "scheduler.update",
                                    "director_after_update", "view.render", "A.visit", "director_after_visit",
                                    "director_after_draw", "view.swap"));
    EXPECT_EQ(director->getTotalFrames(), 2u);
    director->getScheduler()->unscheduleUpdate(&target);
}

// Without a scene the loop still polls, updates and swaps, and the after-draw event is still sent.
// The render call and the after-visit event are missing, as both go with drawing a scene.
TEST_F(DirectorTest, WithoutARunningSceneThereIsNoVisitEvent) {
    listenToEngineEvents();
    frame();
    EXPECT_THAT(take(), ElementsAre("view.poll", "director_before_update", "director_after_update",
                                    "director_after_draw", "view.swap"));
}

TEST_F(DirectorTest, AFrameLeavesTheModelViewStackAsItFoundIt) {
    director->runWithScene(scene("A"));
    Mat4 marker;
    Mat4::createTranslation(1.0f, 2.0f, 3.0f, &marker);
    // Replaces the top of the stack with a matrix that is easy to recognise. If drawing left a
    // matrix of its own on top, the comparison after the frame would fail.
    director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, marker);
    frame();
    EXPECT_EQ(director->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW), marker);
    director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    EXPECT_EQ(director->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW), marker);
}

TEST_F(DirectorTest, MainLoopDrainsTheAutoreleasePool) {
    Node* node = Node::create();
    // The test's own reference keeps the node alive when the frame drains the pool, so that the
    // count can be read afterwards. It falls from 2 to 1.
    node->retain();
    EXPECT_EQ(node->getReferenceCount(), 2u);  // the pool holds the creator's reference
    frame();
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_FALSE(PoolManager::getInstance()->getCurrentPool()->contains(node));
    node->release();
}

// While stopped, the main loop does not even poll the view or count a frame, and the journal stays
// empty. Starting the animation again is enough to bring it back.
TEST_F(DirectorTest, AStoppedAnimationDrawsNothing) {
    listenToEngineEvents();
    director->stopAnimation();
    EXPECT_FALSE(director->isValid());
    frame();
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_EQ(director->getTotalFrames(), 0u);

    director->startAnimation();
    frame();
    EXPECT_EQ(director->getTotalFrames(), 1u);
}

// ---------------------------------------------------------------------------
// Time step

TEST_F(DirectorTest, TheFirstFrameAfterStartingHasAZeroStep) {
    director->startAnimation();
    // 50 ms pass here, but they lie before the first frame and must not reach the game as a step.
    // The second frame is measured from the first and gives the plain 16 ms.
    frame(50000);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    frame(16000);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.016f);
}

// Anything below a microsecond is cut off, not rounded. 16666 microseconds and 999 nanoseconds
// count as 0.016666 s, whereas rounding would give 0.016667 s. The first frame is there to use up
// the zero step after starting.
TEST_F(DirectorTest, TheStepCountsWholeMicroseconds) {
    director->startAnimation();
    frame();
    advance(16666);
    clock += std::chrono::nanoseconds(999);
    director->mainLoop();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.016666f);
}

TEST_F(DirectorTest, AClockSteppingBackwardsGivesAZeroStep) {
    director->startAnimation();
    frame();
    // The clock goes back by 5 ms. The negative difference becomes zero, and the new, earlier
    // reading is stored. The next 10 ms thus count in full; measured from the old reading they
    // would give only 5 ms.
    frame(-5000);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    // Time is measured from the new reading on.
    frame(10000);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.01f);
}

// The step is not capped: 12 seconds without a frame reach the game as a single step of 12 s. Code
// that depends on the step must cope with such values.
TEST_F(DirectorTest, ALongStallGivesOneLargeStep) {
    director->startAnimation();
    frame();
    frame(12000000);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 12.0f);
}

// Each of these requests makes the next step zero, however much time has passed. The 40 ms before
// that frame are lost, and the 20 ms after it are measured normally, since the frame with the zero
// step still stores its clock reading.
TEST_F(DirectorTest, ResumeAndRetimingARunningAnimationGiveAZeroStep) {
    struct Case {
        const char* name;
        void (*act)(Director*);
    };
    const Case cases[] = {
        {"resume",
         [](Director* d) {
             d->pause();
             d->resume();
         }},
        {"setAnimationInterval", [](Director* d) { d->setAnimationInterval(1.0f / 30); }},
        {"setNextDeltaTimeZero", [](Director* d) { d->setNextDeltaTimeZero(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director->startAnimation();
        frame();
        // The first frame after starting has a zero step, so a second one is needed to get a step
        // above zero before the request is made.
        frame();
        ASSERT_GT(director->getDeltaTime(), 0.0f);
        c.act(director);
        EXPECT_TRUE(director->isNextDeltaTimeZero());
        frame(40000);
        EXPECT_EQ(director->getDeltaTime(), 0.0f);
        frame(20000);
        EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.02f);
    }
}

// With the animation stopped, a new interval neither starts the loop nor asks for a zero step.
// Compare the running case, where the same call sets the flag.
TEST_F(DirectorTest, RetimingAStoppedAnimationOnlyStoresTheInterval) {
    director->stopAnimation();
    director->setAnimationInterval(0.5f);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.5f);
    EXPECT_FALSE(director->isValid());
    EXPECT_FALSE(director->isNextDeltaTimeZero());
}

TEST_F(DirectorTest, StartingTheAnimationHandsTheIntervalToTheView) {
    director->startAnimation();
    EXPECT_FLOAT_EQ(view->animationInterval, director->getAnimationInterval());
    director->setAnimationInterval(0.5f);
    EXPECT_FLOAT_EQ(view->animationInterval, 0.5f);
    // Pausing sets the pace to a quarter of a second, four frames per second, and the view has to
    // be told as well. Resuming hands the 0.5 s set before back to it.
    director->pause();
    EXPECT_FLOAT_EQ(view->animationInterval, 0.25f);
    director->resume();
    EXPECT_FLOAT_EQ(view->animationInterval, 0.5f);

    // A stopped animation keeps the view's pace until it starts again.
    director->stopAnimation();
    director->setAnimationInterval(0.125f);
    EXPECT_FLOAT_EQ(view->animationInterval, 0.5f);
}

// The reported value is a running average: nine tenths of the old average plus one tenth of the
// new frame. It is updated only while the stats are shown.
TEST_F(DirectorTest, SecondsPerFrameSmoothsTheWorkOfEachFrameWhileStatsAreShown) {
    // Every reading of the clock takes 2 ms: a frame's work lasts 2 ms.
    director->setTimeSource([this] {
        // Returns the time before moving it on, so two readings in a row lie exactly 2 ms apart.
        const auto reading = clock;
        advance(2000);
        return reading;
    });
    director->setDisplayStats(true);
    director->startAnimation();
    director->mainLoop();
    // One tenth of 2 ms, added to an average that starts from zero, is 0.2 ms. The 1.0 that a new
    // director reports is not mixed in.
    EXPECT_FLOAT_EQ(director->getSecondsPerFrame(), 0.0002f);
    director->mainLoop();
    // 0.9 times 0.2 ms plus 0.1 times 2 ms is 0.38 ms.
    EXPECT_FLOAT_EQ(director->getSecondsPerFrame(), 0.00038f);

    director->setDisplayStats(false);
    director->mainLoop();
    EXPECT_FLOAT_EQ(director->getSecondsPerFrame(), 0.00038f);
}

// ---------------------------------------------------------------------------
// Pause

TEST_F(DirectorTest, PauseSlowsDrawingAndStopsUpdatesButKeepsDrawing) {
    listenToEngineEvents();
    int target = 0;
    int updates = 0;
    director->getScheduler()->schedulePerFrame([&updates](float) { ++updates; }, &target, 0, false);
    director->runWithScene(scene("A"));
    frame();
    ASSERT_EQ(updates, 1);
    take();

    director->pause();
    EXPECT_TRUE(director->isPaused());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    // Runs one frame at the paused pace of 0.25 s. The update step and both of its events are left
    // out, while polling, drawing and swapping go on.
    frame(250000);
    EXPECT_EQ(updates, 1);
    EXPECT_THAT(take(), ElementsAre("view.poll", "view.render", "A.visit", "director_after_visit",
                                    "director_after_draw", "view.swap"));

    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60);
    // The step is already zero right after resuming, before another frame has run.
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    frame();
    EXPECT_EQ(updates, 2);
    director->getScheduler()->unscheduleUpdate(&target);
}

// The second pause must not store the paused interval of 0.25 s as the one to return to, otherwise
// resuming would leave the game at four frames per second. Here 1/30 s has to come back.
TEST_F(DirectorTest, PausingTwiceKeepsTheFirstSavedInterval) {
    director->setAnimationInterval(1.0f / 30);
    director->pause();
    director->pause();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    director->resume();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30);
    // Resuming what is not paused changes nothing.
    director->resume();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30);
}

// Queued functions are run by the scheduler's update, which a paused frame skips. They are kept
// rather than dropped, and run once in the first frame after resuming.
TEST_F(DirectorTest, FunctionsQueuedFromOtherThreadsWaitForAnUnpausedFrame) {
    int runs = 0;
    director->getScheduler()->performFunctionInMainThread([&runs] { ++runs; });
    director->pause();
    frame();
    EXPECT_EQ(runs, 0);
    director->resume();
    frame();
    EXPECT_EQ(runs, 1);
}

// ---------------------------------------------------------------------------
// Scenes

TEST_F(DirectorTest, PushThenPopSwitchesScenesAtTheNextFrames) {
    RecordingScene* a = scene("A");
    director->runWithScene(a);
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    RecordingScene* b = scene("B");
    takeNodeCalls();

    // A stays on the stack beneath B, so it exits without a cleanup and can enter again later. The
    // switch itself waits for the next frame; until then A is still the running scene.
    director->pushScene(b);
    EXPECT_FALSE(director->isSendCleanupToScene());
    EXPECT_EQ(director->getRunningScene(), a);
    frame();
    EXPECT_THAT(takeNodeCalls(), ElementsAre("A.onExitTransitionDidStart", "A.onExit", "B.onEnter",
                                             "B.onEnterTransitionDidFinish", "B.visit"));
    EXPECT_EQ(director->getRunningScene(), b);

    // B leaves the stack for good, so this time the outgoing scene is cleaned up as well. A was
    // kept intact and simply enters again.
    director->popScene();
    EXPECT_TRUE(director->isSendCleanupToScene());
    frame();
    EXPECT_THAT(takeNodeCalls(), ElementsAre("B.onExitTransitionDidStart", "B.onExit", "B.cleanup",
                                             "A.onEnter", "A.onEnterTransitionDidFinish", "A.visit"));
    EXPECT_EQ(director->getRunningScene(), a);
}

// Unlike a push, a replacement takes the old scene off the stack, so cleanup follows its exit in
// the same switch.
TEST_F(DirectorTest, ReplaceSceneCleansTheOutgoingSceneUp) {
    director->runWithScene(scene("A"));
    frame();
    takeNodeCalls();

    director->replaceScene(scene("C"));
    frame();
    EXPECT_THAT(takeNodeCalls(), ElementsAre("A.onExitTransitionDidStart", "A.onExit", "A.cleanup",
                                             "C.onEnter", "C.onEnterTransitionDidFinish", "C.visit"));
}

// With nothing to replace, the call acts like runWithScene and also starts a stopped animation, as
// isValid shows before any frame has run.
TEST_F(DirectorTest, ReplaceSceneWithoutARunningSceneRunsIt) {
    RecordingScene* a = scene("A");
    director->stopAnimation();
    director->replaceScene(a);
    EXPECT_TRUE(director->isValid());
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
}

TEST_F(DirectorTest, ReplacingAPendingSceneExitsAndCleansItFirst) {
    director->runWithScene(scene("A"));
    frame();
    RecordingScene* b = scene("B");
    RecordingScene* c = scene("C");
    takeNodeCalls();

    // This puts B on the stack in place of A, but A goes on running until the next frame. B is
    // cleaned up at the moment C takes its place, whereas A leaves in the normal switch.
    director->replaceScene(b);
    director->replaceScene(b);  // already pending: nothing
    EXPECT_THAT(takeNodeCalls(), IsEmpty());

    director->replaceScene(c);
    // B never ran, so it is only cleaned up.
    EXPECT_THAT(takeNodeCalls(), ElementsAre("B.cleanup"));
    frame();
    EXPECT_THAT(takeNodeCalls(), ElementsAre("A.onExitTransitionDidStart", "A.onExit", "A.cleanup",
                                             "C.onEnter", "C.onEnterTransitionDidFinish", "C.visit"));
    EXPECT_EQ(director->getRunningScene(), c);
}

// With A, B and C on the stack, going back to the root removes two scenes in different ways. B
// already exited when C came in and is cleaned up at once. C is still running, so its exit and
// cleanup wait for the next frame.
TEST_F(DirectorTest, PopToSceneStackLevelExitsAndCleansTheScenesAbove) {
    RecordingScene* a = scene("A");
    director->runWithScene(a);
    frame();
    director->pushScene(scene("B"));
    frame();
    director->pushScene(scene("C"));
    frame();
    takeNodeCalls();

    director->popToRootScene();
    // C is running: it leaves at the next switch. B already exited.
    EXPECT_THAT(takeNodeCalls(), ElementsAre("B.cleanup"));
    frame();
    EXPECT_THAT(takeNodeCalls(), ElementsAre("C.onExitTransitionDidStart", "C.onExit", "C.cleanup",
                                             "A.onEnter", "A.onEnterTransitionDidFinish", "A.visit"));
    EXPECT_EQ(director->getRunningScene(), a);
}

TEST_F(DirectorTest, PopToSceneStackLevelExitsAPendingRunningTop) {
    director->runWithScene(scene("A"));
    frame();
    director->pushScene(scene("B"));
    frame();
    // C is pending and not running; B is below it and running.
    director->pushScene(scene("C"));
    takeNodeCalls();

    // Both scenes are dealt with inside this call, before any frame runs. C never entered and
    // needs only its cleanup. B is still running although it is not on top, so it has to exit
    // before it is cleaned up.
    director->popToSceneStackLevel(1);
    EXPECT_THAT(takeNodeCalls(), ElementsAre("C.cleanup", "B.onExit", "B.cleanup"));
}

// The stack holds two scenes, so level 2 is its present size and already asks for nothing. The
// frame after each call draws B without any enter or exit calls.
TEST_F(DirectorTest, PopToSceneStackLevelAtOrAboveTheStackSizeDoesNothing) {
    director->runWithScene(scene("A"));
    frame();
    director->pushScene(scene("B"));
    frame();
    takeNodeCalls();
    for (int32_t level : {2, 3, 100}) {
        director->popToSceneStackLevel(level);
        frame();
        EXPECT_THAT(take(), ElementsAre("view.poll", "view.render", "B.visit", "view.swap"));
    }
}

TEST_F(DirectorTest, EndingRequestsShutDownAtTheNextLoop) {
    struct Case {
        const char* name;
        void (*act)(Director*);
    };
    const Case cases[] = {
        {"end", [](Director* d) { d->end(); }},
        {"popScene of the last scene", [](Director* d) { d->popScene(); }},
        {"popToSceneStackLevel(0)", [](Director* d) { d->popToSceneStackLevel(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case has ended its director, so the fixture is set up again to get a new
        // director and view. The listeners have to be added again for the same reason.
        SetUp();
        listenToEngineEvents();
        director->runWithScene(scene("A"));
        frame();
        take();

        c.act(director);
        frame();
        // The loop that carries out the request does nothing else: no polling, no drawing, no
        // swap. The scene leaves before the reset event is sent, and the view is ended last.
        EXPECT_THAT(take(), ElementsAre("A.onExit", "A.cleanup", "director_reset", "view.end"));
        // A fresh director without a view or scenes.
        Director* fresh = Director::getInstance();
        EXPECT_EQ(fresh->getOpenGLView(), nullptr);
        EXPECT_EQ(fresh->getRunningScene(), nullptr);
        EXPECT_EQ(fresh->getTotalFrames(), 0u);
    }
}

TEST_F(DirectorTest, SceneOperationsOnAnEmptyStackAreRefused) {
    LogCapture log;
    director->popScene();
    EXPECT_TRUE(log.contains("Director::popScene"));
    director->popToSceneStackLevel(2);
    EXPECT_TRUE(log.contains("Director::popToSceneStackLevel"));
    // The refused calls do not count as requests to end, so the loop goes on as if they had not
    // been made.
    frame();
    EXPECT_TRUE(director->isValid());
    EXPECT_THAT(take(), ElementsAre("view.poll", "view.swap"));
}

// After the last scene is popped, A is still running until the next loop, but the stack has no
// entry left to replace. The new scene is refused and not retained, so the pool frees it as usual.
TEST_F(DirectorTest, ReplaceSceneWithARunningSceneAndAnEmptyStackIsRefused) {
    director->runWithScene(scene("A"));
    frame();
    director->popScene();  // empties the stack and requests the end
    RecordingScene* b = scene("B");
    LogCapture log;
    director->replaceScene(b);
    EXPECT_TRUE(log.contains("Director::replaceScene"));
    EXPECT_EQ(b->getReferenceCount(), 1u);  // only the pool holds it
}

// A negative level is refused with a log entry and does not count as level 0, which would end the
// director.
TEST_F(DirectorTest, ANegativeStackLevelIsRefused) {
    director->runWithScene(scene("A"));
    frame();
    take();
    LogCapture log;
    director->popToSceneStackLevel(-1);
    EXPECT_TRUE(log.contains("Director::popToSceneStackLevel"));
    frame();
    EXPECT_THAT(take(), ElementsAre("view.poll", "view.render", "A.visit", "view.swap"));
}

TEST_F(DirectorTest, NullScenesAreRefused) {
    LogCapture log;
    director->runWithScene(nullptr);
    director->pushScene(nullptr);
    director->replaceScene(nullptr);
    // One entry for each refused call. The frame afterwards shows that no null scene was left
    // waiting.
    EXPECT_EQ(log.count(), 3u);
    frame();
    EXPECT_EQ(director->getRunningScene(), nullptr);
}

TEST_F(DirectorTest, ATransitionTakesOverTheEnterAndExitCalls) {
    director->runWithScene(scene("A"));
    frame();
    auto* transition = makeAutoreleased<RecordingTransition>("T", &journal);
    takeNodeCalls();

    // A scene that takes over these calls becomes the running one without the director sending A
    // its exit calls. This transition was given no scenes of its own, so only its own calls
    // appear.
    director->replaceScene(transition);
    frame();
    // The running scene is left to the transition.
    EXPECT_THAT(takeNodeCalls(), ElementsAre("T.onEnter", "T.onEnterTransitionDidFinish", "T.visit"));
    // Events are off while the transition runs and on again once it has exited, which the last
    // check of this test confirms.
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());

    director->replaceScene(scene("B"));
    frame();
    // A transition enters the scene it hands over; this one entered none,
    // so the director enters the incoming scene itself.
    EXPECT_THAT(takeNodeCalls(), ElementsAre("T.onExitTransitionDidStart", "T.onExit", "T.cleanup",
                                             "B.onEnter", "B.onEnterTransitionDidFinish", "B.visit"));
    EXPECT_TRUE(director->getRunningScene()->isRunning());
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
}

// A scene of the scene graph's own that joins scenes the way a transition
// does.
class TakingOverScene : public Recording<Scene> {
public:
    using Recording<Scene>::Recording;
    // This answer is what the director goes by when it decides whether to leave the enter and exit
    // calls of the other scenes to this one.
    bool takesOverEnterAndExit() const override { return true; }
};

// The scene used here is not derived from TransitionScene, so the outcome depends on what
// takesOverEnterAndExit returns and not on the type. A gets no exit calls from the director, and B
// is entered by it.
TEST_F(DirectorTest, AnySceneThatTakesOverEnterAndExitIsSwitchedLikeATransition) {
    director->runWithScene(scene("A"));
    frame();
    auto* joining = makeAutoreleased<TakingOverScene>("J", &journal);
    EXPECT_FALSE(director->getRunningScene()->takesOverEnterAndExit());
    EXPECT_TRUE(makeAutoreleased<RecordingTransition>("T", &journal)->takesOverEnterAndExit());
    takeNodeCalls();

    director->replaceScene(joining);
    frame();
    EXPECT_THAT(takeNodeCalls(), ElementsAre("J.onEnter", "J.onEnterTransitionDidFinish", "J.visit"));

    director->replaceScene(scene("B"));
    frame();
    EXPECT_THAT(takeNodeCalls(), ElementsAre("J.onExitTransitionDidStart", "J.onExit", "J.cleanup",
                                             "B.onEnter", "B.onEnterTransitionDidFinish", "B.visit"));
}

// ---------------------------------------------------------------------------
// Notification node

TEST_F(DirectorTest, TheNotificationNodeEntersIsDrawnAboveTheSceneAndExits) {
    listenToEngineEvents();
    auto* node = new RecordingDirectorNode("N", &journal);
    director->setNotificationNode(node);
    // One reference from new and one taken by the director. The node has also entered by now:
    // unlike a scene, it does not wait for the next frame.
    EXPECT_EQ(node->getReferenceCount(), 2u);
    EXPECT_TRUE(node->isRunning());
    EXPECT_THAT(take(), ElementsAre("N.onEnter", "N.onEnterTransitionDidFinish"));

    director->runWithScene(scene("A"));
    frame();
    take();
    frame();
    // The node is drawn after the scene and after the after-visit event, which puts it on top, but
    // still before the after-draw event.
    EXPECT_THAT(take(), ElementsAre("view.poll", "director_before_update", "director_after_update",
                                    "view.render", "A.visit", "director_after_visit", "N.visit",
                                    "director_after_draw", "view.swap"));

    director->setNotificationNode(nullptr);
    EXPECT_THAT(take(), ElementsAre("N.onExitTransitionDidStart", "N.onExit", "N.cleanup"));
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
}

// The old and the new node are the same object and the director holds its sole reference. The new
// one must therefore be retained before the old one is released, or the node would be destroyed
// halfway through. It still exits and enters again.
TEST_F(DirectorTest, SettingTheSameNotificationNodeAgainKeepsItAlive) {
    auto* node = new RecordingDirectorNode("N", &journal);
    director->setNotificationNode(node);
    node->release();  // the director's reference is the only one
    take();

    director->setNotificationNode(node);
    EXPECT_THAT(take(), ElementsAre("N.onExitTransitionDidStart", "N.onExit", "N.cleanup", "N.onEnter",
                                    "N.onEnterTransitionDidFinish"));
    EXPECT_EQ(director->getNotificationNode(), node);
    EXPECT_EQ(node->getReferenceCount(), 1u);
}

// ---------------------------------------------------------------------------
// Reset and restart

TEST_F(DirectorTest, RestartResetsInOrderAndAsksTheScriptsToRestart) {
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingDirectorEngine(&journal));
    listenToEngineEvents();
    int target = 0;
    int updates = 0;
    director->getScheduler()->schedulePerFrame([&updates](float) { ++updates; }, &target, 0, false);
    director->setNotificationNode(makeAutoreleased<RecordingDirectorNode>("N", &journal));
    // B is pushed before A has had a frame, so B alone enters and A merely lies on the stack. That
    // is why A has no exit or cleanup entry in the sequence expected below.
    director->runWithScene(scene("A"));
    director->pushScene(scene("B"));
    frame();
    ASSERT_EQ(updates, 1);
    take();

    // Kept alive to tell it from the new one.
    TextureCache* oldTextureCache = director->getTextureCache();
    // If the old cache were freed, the new one could be placed at the same address, and comparing
    // the pointers would prove nothing.
    oldTextureCache->retain();

    director->restart();
    frame();
    // The reset event goes out while the listeners still exist, after the running scene has left
    // and before the notification node does. The scripts are told last, when the reset is done.
    // This loop neither polls nor draws.
    EXPECT_THAT(take(), ElementsAre("B.onExit", "B.cleanup", "director_reset", "N.onExit", "N.cleanup",
                                    "script.11.null"));
    EXPECT_NE(director->getTextureCache(), nullptr);
    EXPECT_NE(director->getTextureCache(), oldTextureCache);
    oldTextureCache->release();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getNotificationNode(), nullptr);
    EXPECT_TRUE(director->isValid());
    EXPECT_TRUE(director->isNextDeltaTimeZero());

    // Listeners and schedules are gone; the loop runs on.
    frame();
    EXPECT_EQ(updates, 1);
    // The director events are missing because their listeners went with the reset. The view is
    // kept, so there is no "view.end" as there is when the director ends.
    EXPECT_THAT(take(), ElementsAre("view.poll", "view.swap"));
    EXPECT_EQ(director->getOpenGLView(), view);
}

// Without an engine to ask, the restart still resets the director and logs the problem. It stays
// valid, and a scene started afterwards runs normally.
TEST_F(DirectorTest, RestartWithoutAScriptEngineIsLoggedAndTheLoopRunsOn) {
    director->runWithScene(scene("A"));
    frame();
    LogCapture log;
    director->restart();
    frame();
    EXPECT_TRUE(log.contains("Director::restart"));
    EXPECT_TRUE(director->isValid());
    director->runWithScene(scene("B"));
    frame();
    EXPECT_NE(director->getRunningScene(), nullptr);
}

TEST_F(DirectorTest, ShutDownFreesTheScenesAndTheNextDirectorIsNew) {
    RecordingScene* a = scene("A");
    // Lets the test read the count after the shutdown. By the check before the end, the pool has
    // dropped its reference and the director still holds A on its stack, which makes at least two.
    // Afterwards the test's own reference is the last one.
    a->retain();
    director->runWithScene(a);
    director->pushScene(scene("B"));
    frame();
    ASSERT_GE(a->getReferenceCount(), 2u);
    director->end();
    frame();
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
}

}  // namespace
}  // namespace lark
