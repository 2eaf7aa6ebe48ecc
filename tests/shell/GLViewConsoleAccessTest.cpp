// The debug console's reach into the GL view: simulated touches arrive as
// touch events, and the design resolution changes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Touch.h"
#include "lark/platform/ResolutionPolicy.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/shell/GLViewConsoleAccess.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SurfaceViewSupport.h"

namespace lark {
namespace {

// Drives ConsoleViewAccess the way a debug console would and watches what comes out at the other
// end. SetUp clears the director and installs the access object, which each test fetches again
// with getInstalled(). A simulated touch goes from there to the director's GL view, through the
// event dispatcher and into a listener that notes it as text. The second test leaves the director
// without a view and checks the fallback answers.
class GLViewConsoleAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::shutDownDirector();
        GLViewConsoleAccess::install();
    }

    void TearDown() override {
        // The installed access is global state, so it is taken out before the next test.
        ConsoleViewAccess::install(nullptr);
        // The view ends with the director, before its surface goes.
        test::shutDownDirector();
        surface.reset();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    std::unique_ptr<LKEAGLView> surface;
};

TEST_F(GLViewConsoleAccessTest, SimulatedTouchesBecomeTouchEvents) {
    if (!test::surfaceViewsAvailable()) {
        GTEST_SKIP() << "no GL context for surface views on this machine";
    }
    surface = test::makeSurfaceView(Size(480, 320));
    GLViewImpl* view = GLViewImpl::createWithEAGLView(surface.get());
    Director::getInstance()->setOpenGLView(view);
    std::vector<std::string> seen;
    auto* listener = EventListenerTouchAllAtOnce::create();
    // Builds one callback per phase. The label is copied into the callback but seen is held by
    // reference, so touches must not arrive after the test body ends.
    auto note = [&seen](const char* what) {
        return [&seen, what](const std::vector<Touch*>& touches, Event*) {
            const Vec2 at = touches.front()->getLocationInView();
            seen.push_back(std::string(what) + " " + std::to_string(static_cast<int>(at.x)) + "," +
                           std::to_string(static_cast<int>(at.y)));
        };
    };
    listener->onTouchesBegan = note("began");
    listener->onTouchesMoved = note("moved");
    listener->onTouchesEnded = note("ended");
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    ConsoleViewAccess* access = ConsoleViewAccess::getInstalled();
    ASSERT_NE(access, nullptr);
    // The three calls share one id, which is how the move and the end find the finger put down
    // here. The end also leaves no finger down for later tests.
    access->handleTouchBegin(12345, 10, 20);
    access->handleTouchMove(12345, 11, 21);
    access->handleTouchEnd(12345, 12, 22);
    // The check follows directly, with no main loop pass, because the events are dispatched inside
    // the calls. Positions come through unchanged as the view is still one to one with its
    // surface.
    EXPECT_EQ(seen, (std::vector<std::string>{"began 10,20", "moved 11,21", "ended 12,22"}));

    // The console interface carries the policy as a plain int, hence the casts in both directions.
    access->setDesignResolutionSize(240, 160, static_cast<int>(ResolutionPolicy::FIXED_HEIGHT));
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::FIXED_HEIGHT);
    EXPECT_EQ(access->getResolutionPolicy(), static_cast<int>(ResolutionPolicy::FIXED_HEIGHT));
}

TEST_F(GLViewConsoleAccessTest, WithoutAGLViewNothingHappens) {
    test::LogCapture log;
    ConsoleViewAccess* access = ConsoleViewAccess::getInstalled();
    ASSERT_NE(access, nullptr);
    access->handleTouchBegin(1, 0, 0);
    // With no view to ask, the answer is -1 instead of a policy value.
    EXPECT_EQ(access->getResolutionPolicy(), -1);
    EXPECT_TRUE(log.contains("GLViewConsoleAccess: the director has no GL view"));
}

}  // namespace
}  // namespace lark
