// The application object, its language and device answers, and the frame
// pacer that drives the director from the main run loop.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/standin/AppServices.h"
#include "lark/platform/standin/ApplicationState.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "lark/shell/ios/Application.h"
#include "lark/shell/ios/DirectorCaller.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/SurfaceViewSupport.h"

namespace lark {
namespace {

// Runs the application object and the frame pacer against a simulated run loop and checks what
// reaches the director. The launch answer decides whether run() starts the pacer's display link;
// the test then plays refreshes by hand, and a tick that fires draws a director frame, seen in the
// director's frame total and in the counters of the surface's context. The registered application,
// director, pacer, run loop and services belong to the process, so the fixture puts them back
// after a test. Nothing here resets the counters, so tests compare differences.
class TestApplication : public Application {
public:
    explicit TestApplication(bool launches) : _launches(launches) {}
    bool applicationDidFinishLaunching() override {
        ++launchCount;
        return _launches;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    int launchCount = 0;

private:
    bool _launches;
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new pacer takes the activity state at its creation, so the state is set before a test
        // first asks for one.
        standin::ApplicationState::setActive(true);
        standin::RunLoop::getMain()->setPacer(standin::FramePacer(0.0));
    }

    void TearDown() override {
        // Ending the director ends its view, which destroys the pacer.
        test::shutDownDirector();
        // Tests that attach no view have no ending view to destroy the pacer. Without this call
        // its link and interval would carry over into the next test.
        DirectorCaller::destroy();
        PoolManager::getInstance()->getCurrentPool()->clear();
        standin::ApplicationState::setActive(true);
        standin::AppServices::getInstance()->setPreferredLanguage("");
        standin::AppServices::getInstance()->setInterfaceIdiom(standin::AppServices::InterfaceIdiom::PHONE);
        standin::AppServices::getInstance()->clearBundleInfo();
        standin::AppServices::getInstance()->clearOpenedURLs();
        standin::RunLoop::getMain()->setPacer(standin::FramePacer());
    }

    // Outlives the director's view: destroyed after TearDown. Laid out, so
    // that its frame buffers have their size.
    LKEAGLView& makeSurface(const Size& size, float scale = 1.0f) {
        // Growing the vector moves the owning pointers, not the views, so references handed out
        // earlier stay valid.
        _surfaces.push_back(test::makeSurfaceView(size, scale));
        // The function returns a reference and so cannot use ASSERT_*, which needs a void return.
        // The failure is recorded and a 1 x 1 view is tried in its place.
        if (_surfaces.back() == nullptr) {
            ADD_FAILURE() << "no surface view";
            _surfaces.back() = test::makeSurfaceView(Size(1, 1));
        }
        _surfaces.back()->layoutSubviews();
        return *_surfaces.back();
    }

    std::vector<std::unique_ptr<LKEAGLView>> _surfaces;

    static int32_t presents(LKEAGLView& surface) { return surface.getContext()->getPresentCount(); }
    static int32_t makeCurrents(LKEAGLView& surface) { return surface.getContext()->getMakeCurrentCount(); }

    // A director that draws into a headless surface view.
    GLViewImpl* attachView(LKEAGLView* surface) {
        GLViewImpl* view = GLViewImpl::createWithEAGLView(surface);
        Director::getInstance()->setOpenGLView(view);
        return view;
    }
};

TEST_F(ApplicationTest, RegistersTheLatestInstance) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        TestApplication first(true);
        EXPECT_EQ(Application::getInstance(), &first);
        TestApplication second(true);
        EXPECT_EQ(Application::getInstance(), &second);
    }
    // The scope destroys second before first. A null here means that neither destructor left a
    // pointer to a dead application registered.
    EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST_F(ApplicationTest, LaunchThatFailsStartsNoLoop) {
    TestApplication app(false);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.launchCount, 1);
    EXPECT_FALSE(DirectorCaller::getInstance()->isRunning());
    EXPECT_EQ(standin::RunLoop::getMain()->getDisplayLinkCount(), 0u);
}

TEST_F(ApplicationTest, LaunchThatSucceedsStartsTheLink) {
    TestApplication app(true);
    // run() returns at once instead of blocking: frames come later, when a test turns the run loop
    // itself.
    EXPECT_EQ(app.run(), 0);
    EXPECT_TRUE(DirectorCaller::getInstance()->isRunning());
    EXPECT_EQ(DirectorCaller::getInstance()->getInterval(), 1);
    EXPECT_EQ(standin::RunLoop::getMain()->getDisplayLinkCount(), 1u);
    DirectorCaller::getInstance()->stopMainLoop();
    EXPECT_EQ(standin::RunLoop::getMain()->getDisplayLinkCount(), 0u);
}

TEST_F(ApplicationTest, FrameIntervalCountsSixtiethsAndIsAtLeastOne) {
    struct Case {
        float seconds;
        int32_t interval;
    };
    // The interval is seconds times 60, cut to a whole number and raised to at least 1: 0.025
    // gives 1.5 and so 1, 0.25 gives 15, and -1 gives -60 and so 1. Rows that expect 1 after the
    // 15 would also catch an interval that was not replaced.
    const Case cases[] = {
        {1.0f / 60.0f, 1},
        {0.025f, 1},
        {1.0f / 30.0f, 2},
        {1.0f / 20.0f, 3},
        {0.25f, 15},
        // Shorter than one refresh truncates to 0, which never fires.
        {1.0f / 61.0f, 1},
        {0.0f, 1},
        {-1.0f, 1},
    };
    TestApplication app(true);
    for (const Case& c : cases) {
        app.setAnimationInterval(c.seconds);
        EXPECT_EQ(DirectorCaller::getInstance()->getInterval(), c.interval) << c.seconds;
        // Retiming restarts frame delivery even before run().
        EXPECT_TRUE(DirectorCaller::getInstance()->isRunning());
    }
    // NaN compares unequal to every number, and converting it to an integer is undefined in C++,
    // so it has to be caught before the conversion; it counts as one refresh.
    EXPECT_EQ(DirectorCaller::frameIntervalFor(std::nan("")), 1);
}

TEST_F(ApplicationTest, TheDirectorsIntervalReachesTheLinkThroughTheGLView) {
    LKEAGLView& surface = makeSurface(Size(64, 48));
    attachView(&surface);
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0f / 30.0f);
    // No application yet: the view has nobody to hand the interval to.
    EXPECT_FALSE(DirectorCaller::getInstance()->isRunning());

    TestApplication app(true);
    director->setAnimationInterval(1.0f / 20.0f);
    EXPECT_EQ(DirectorCaller::getInstance()->getInterval(), 3);
    EXPECT_TRUE(DirectorCaller::getInstance()->isRunning());
    // Pausing slows the link to a quarter of a second, 0.25 x 60 = 15 refreshes. Resuming goes
    // back to the 1/20 set before the pause, which is 3.
    director->pause();
    EXPECT_EQ(DirectorCaller::getInstance()->getInterval(), 15);
    director->resume();
    EXPECT_EQ(DirectorCaller::getInstance()->getInterval(), 3);
}

TEST_F(ApplicationTest, LinkFiresEveryIntervalRefreshes) {
    LKEAGLView& surface = makeSurface(Size(64, 48));
    attachView(&surface);
    const uint32_t before = Director::getInstance()->getTotalFrames();
    const int32_t presentsBefore = presents(surface);
    // Retiming also starts the link, so startMainLoop() is not needed. 60 / 20 gives an interval
    // of 3: nine refreshes fire three times, while run() returns the nine refreshes, not the three
    // fires.
    DirectorCaller::getInstance()->setAnimationInterval(1.0 / 20.0);
    EXPECT_EQ(standin::RunLoop::getMain()->run(9), 9u);
    EXPECT_EQ(Director::getInstance()->getTotalFrames() - before, 3u);
    EXPECT_EQ(presents(surface) - presentsBefore, 3);
}

TEST_F(ApplicationTest, TicksAreDroppedWhileInactive) {
    LKEAGLView& surface = makeSurface(Size(64, 48));
    attachView(&surface);
    DirectorCaller* caller = DirectorCaller::getInstance();
    caller->startMainLoop();
    const uint32_t before = Director::getInstance()->getTotalFrames();
    // What the set-up let go goes first: an inactive tick with nothing to
    // drain touches nothing (InactiveTicksDrawNothingButDrainWhatWasLetGo).
    PoolManager::getInstance()->drain();
    const int32_t madeCurrentBefore = makeCurrents(surface);

    standin::ApplicationState::setActive(false);
    EXPECT_FALSE(caller->isAppActive());
    standin::RunLoop::getMain()->run(3);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), before);
    // iOS may terminate an app that issues GL calls in the background, so an inactive tick with
    // nothing to drain leaves the context alone.
    EXPECT_EQ(makeCurrents(surface), madeCurrentBefore);

    standin::ApplicationState::setActive(true);
    EXPECT_TRUE(caller->isAppActive());
    standin::RunLoop::getMain()->run(1);
    // The three ticks that were dropped are not made up for: one active refresh draws one frame.
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), before + 1);
    EXPECT_EQ(makeCurrents(surface), madeCurrentBefore + 1);
}

// Counts its own destruction.
class DestructionCounter : public Ref {
public:
    explicit DestructionCounter(int* destroyed) : _destroyed(destroyed) {}
    ~DestructionCounter() override { ++*_destroyed; }

private:
    int* _destroyed;
};

TEST_F(ApplicationTest, InactiveTicksDrawNothingButDrainWhatWasLetGo) {
    LKEAGLView& surface = makeSurface(Size(64, 48));
    attachView(&surface);
    DirectorCaller::getInstance()->startMainLoop();
    const uint32_t before = Director::getInstance()->getTotalFrames();
    standin::ApplicationState::setActive(false);
    int destroyed = 0;
    // Let go between ticks, as a life-cycle listener or a reply would.
    (new DestructionCounter(&destroyed))->autorelease();
    // The tick drains the autorelease pool even though it draws nothing; otherwise objects let go
    // in the background would pile up until the application is active again.
    standin::RunLoop::getMain()->run(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), before);
}

TEST_F(ApplicationTest, DestroyGivesAFreshCallerWithTheCurrentState) {
    DirectorCaller* first = DirectorCaller::getInstance();
    first->setAnimationInterval(1.0 / 30.0);
    // From here on first dangles. The test compares states, not addresses, since a new pacer may
    // be allocated at the same one.
    DirectorCaller::destroy();
    EXPECT_EQ(standin::RunLoop::getMain()->getDisplayLinkCount(), 0u);

    standin::ApplicationState::setActive(false);
    DirectorCaller* second = DirectorCaller::getInstance();
    EXPECT_FALSE(second->isAppActive());
    EXPECT_FALSE(second->isRunning());
    EXPECT_EQ(second->getInterval(), 1);
}

TEST_F(ApplicationTest, RunDrivesTheDirectorHeadlessEndToEnd) {
    LKEAGLView& surface = makeSurface(Size(96, 64));
    attachView(&surface);
    Director::getInstance()->runWithScene(Scene::create());
    TestApplication app(true);
    // Taken before run(), so that a frame drawn inside run() itself would make the total 6 instead
    // of 5.
    const uint32_t before = Director::getInstance()->getTotalFrames();
    const int32_t presentsBefore = presents(surface);
    const int32_t madeCurrentBefore = makeCurrents(surface);

    ASSERT_EQ(app.run(), 0);
    EXPECT_EQ(standin::RunLoop::getMain()->run(5), 5u);

    EXPECT_EQ(Director::getInstance()->getTotalFrames() - before, 5u);
    EXPECT_EQ(presents(surface) - presentsBefore, 5);
    EXPECT_EQ(makeCurrents(surface) - madeCurrentBefore, 5);
}

TEST_F(ApplicationTest, EndingTheDirectorStopsTheLoop) {
    LKEAGLView& surface = makeSurface(Size(32, 32));
    attachView(&surface);
    TestApplication app(true);
    app.run();
    // end() only marks the director; the shutting down happens in its next frame. That one refresh
    // removes the link, so run(10) comes back after 1.
    Director::getInstance()->end();
    // The shut-down frame destroys the pacer; nothing is left to run.
    EXPECT_EQ(standin::RunLoop::getMain()->run(10), 1u);
    EXPECT_FALSE(surface.isInSuperview());
    EXPECT_EQ(standin::RunLoop::getMain()->getDisplayLinkCount(), 0u);
}

TEST_F(ApplicationTest, LanguageFromThePreferredLocale) {
    struct Case {
        const char* locale;
        LanguageType type;
        const char* code;
    };
    // The code is the first two letters as written, and the type is matched with case counting: sv
    // has no type of its own and ZH does not match zh, so both answer ENGLISH while their codes
    // stay sv and ZH. Type and code can therefore disagree.
    const Case cases[] = {
        {"pt-BR", LanguageType::PORTUGUESE, "pt"},
        {"sv-SE", LanguageType::ENGLISH, "sv"},
        {"zh-Hans-CN", LanguageType::CHINESE, "zh"},
        {"nb-NO", LanguageType::NORWEGIAN, "nb"},
        {"bg", LanguageType::BULGARIAN, "bg"},
        {"ZH", LanguageType::ENGLISH, "ZH"},
        // Three letters do not fit the two-letter code.
        {"fil-PH", LanguageType::ENGLISH, "fi"},
    };
    TestApplication app(true);
    for (const Case& c : cases) {
        standin::AppServices::getInstance()->setPreferredLanguage(c.locale);
        EXPECT_EQ(app.getCurrentLanguage(), c.type) << c.locale;
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code) << c.locale;
    }
    // One buffer serves every call.
    EXPECT_EQ(app.getCurrentLanguageCode(), app.getCurrentLanguageCode());
}

TEST_F(ApplicationTest, LanguageFromTheEnvironment) {
    const char* savedAll = std::getenv("LC_ALL");
    // Copied because setenv() may invalidate what getenv() returned; afterwards the old pointer is
    // only compared with null.
    const std::string saved = savedAll != nullptr ? savedAll : "";
    TestApplication app(true);

    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::PORTUGUESE);
    EXPECT_STREQ(app.getCurrentLanguageCode(), "pt");
    setenv("LC_ALL", "sv_SE.UTF-8", 1);
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::ENGLISH);
    EXPECT_STREQ(app.getCurrentLanguageCode(), "sv");
    setenv("LC_ALL", "C", 1);
    EXPECT_STREQ(app.getCurrentLanguageCode(), "en");

    if (savedAll != nullptr) {
        setenv("LC_ALL", saved.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

TEST_F(ApplicationTest, DeviceAnswers) {
    TestApplication app(true);
    auto* services = standin::AppServices::getInstance();

    EXPECT_EQ(app.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPHONE);
    services->setInterfaceIdiom(standin::AppServices::InterfaceIdiom::TABLET);
    // Compared as a number, so renumbering the platform enumeration would fail here even if the
    // names stayed.
    EXPECT_EQ(static_cast<int>(app.getTargetPlatform()), 5);
    services->setInterfaceIdiom(standin::AppServices::InterfaceIdiom::UNSPECIFIED);
    EXPECT_EQ(static_cast<int>(app.getTargetPlatform()), 4);

    EXPECT_EQ(app.getVersion(), "");
    services->setBundleInfo("CFBundleShortVersionString", "1.4.2");
    EXPECT_EQ(app.getVersion(), "1.4.2");

    EXPECT_TRUE(app.openURL("https://example.com/a?b=c"));
    EXPECT_FALSE(app.openURL("not a url"));
    EXPECT_FALSE(app.openURL(""));
    // Refused addresses are not passed on: three calls leave one entry. ASSERT guards the index
    // below.
    ASSERT_EQ(services->getOpenedURLs().size(), 1u);
    EXPECT_EQ(services->getOpenedURLs()[0], "https://example.com/a?b=c");
}

}  // namespace
}  // namespace lark
