// The GL view at the engine's start (the "pelu" view of 960 x 640 made only
// when the director has none) and what a rotation tells the application:
// the new size of the surface view in pixels, and nothing at all without a
// GL view or without a surface behind it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ios/shell/AppDelegate.h"
#include "app/ios/shell/RootViewController.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/standin/Platform.h"
#include "lark/shell/ios/DirectorCaller.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/SurfaceViewSupport.h"

namespace lark {
namespace test {
namespace {

// The application object, noting each screen-size notification.
class SizeNotedAppDelegate : public pelu::AppDelegate {
public:
    void applicationScreenSizeChanged(int width, int height) override { sizes.emplace_back(width, height); }
    std::vector<std::pair<int, int>> sizes;
};

class AppDelegateViewTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A fresh director, without a GL view.
        shutDownDirector();
        FileUtils::getInstance()->setSearchPaths({_dir.path()});
        DeviceProfile::getInstance()->setScreenScale(1.0f);
        std::ifstream prepare(std::string(LARK_BOOT_SCRIPTS) + "/jsb_prepare.js");
        writeFile("script/jsb_prepare.js", std::string(std::istreambuf_iterator<char>(prepare), {}));
        writeFile("script/jsb_boot.js", "var booted = ['boot'];");
        writeFile("main.js", "booted.push('main');");
    }

    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        shutDownDirector();
        DirectorCaller::destroy();
        _surface.reset();
        standin::Platform::shutDown();
        ShellTest::TearDown();
    }

    std::vector<std::string> madeViews() const {
        return pelu::ShellJournal::shared().entriesStartingWith("engine: GL view made");
    }

    // A GL view on a surface view of `points`, installed in the director.
    GLViewImpl* installSurfaceView(const Size& points, float scale) {
        _surface = makeSurfaceView(points, scale);
        if (_surface == nullptr) {
            return nullptr;
        }
        GLViewImpl* view = GLViewImpl::createWithEAGLView(_surface.get());
        Director::getInstance()->setOpenGLView(view);
        return view;
    }

    SizeNotedAppDelegate _app;
    RootViewController _controller{960, 640};
    std::unique_ptr<LKEAGLView> _surface;
};

TEST_F(AppDelegateViewTest, WithoutAViewTheLaunchMakesOnePeluViewOf960By640) {
    if (!surfaceViewsAvailable()) {
        GTEST_SKIP() << "no GL context for surface views on this machine";
    }
    ASSERT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
    ASSERT_TRUE(_app.applicationDidFinishLaunching());
    auto* view = dynamic_cast<GLViewImpl*>(Director::getInstance()->getOpenGLView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->getFrameSize().equals(Size(960, 640)));
    auto* surface = static_cast<LKEAGLView*>(view->getEAGLView());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(_app.getSurface(), surface);
    EXPECT_TRUE(surface->isInSuperview());
    EXPECT_EQ(madeViews(), std::vector<std::string>{"engine: GL view made pelu 960 x 640"});
    EXPECT_EQ(Director::getInstance()->getAnimationInterval(), 1.0f / 60.0f);
    EXPECT_EQ(evalToString("booted.join()"), "boot,main");
}

TEST_F(AppDelegateViewTest, AnInstalledViewIsKeptAndNoneIsMade) {
    startHeadlessDirector(Size(480, 320));
    FileUtils::getInstance()->setSearchPaths({_dir.path()});
    GLViewProtocol* installed = Director::getInstance()->getOpenGLView();
    ASSERT_TRUE(_app.applicationDidFinishLaunching());
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), installed);
    EXPECT_EQ(madeViews(), std::vector<std::string>{});
    EXPECT_EQ(_app.getSurface(), nullptr);
    EXPECT_EQ(evalToString("booted.join()"), "boot,main");
}

TEST_F(AppDelegateViewTest, RotationWithoutAGLViewTellsNothingAndMakesNone) {
    ASSERT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
    _controller.didRotateFromInterfaceOrientation();
    EXPECT_EQ(_app.sizes, (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
    // A GL view without a surface view behind it has no size to tell.
    startHeadlessDirector(Size(480, 320));
    _controller.didRotateFromInterfaceOrientation();
    EXPECT_EQ(_app.sizes, (std::vector<std::pair<int, int>>{}));
}

TEST_F(AppDelegateViewTest, RotationTellsTheSurfaceViewsNewSizeInPixels) {
    if (!surfaceViewsAvailable()) {
        GTEST_SKIP() << "no GL context for surface views on this machine";
    }
    ASSERT_NE(installSurfaceView(Size(320, 480), 2.0f), nullptr);
    _surface->setFrame(Rect(0, 0, 480.7f, 320.2f));
    _controller.didRotateFromInterfaceOrientation();
    _surface->setFrame(Rect(0, 0, 320, 480));
    _controller.didRotateFromInterfaceOrientation();
    EXPECT_EQ(_app.sizes, (std::vector<std::pair<int, int>>{{960, 640}, {640, 960}}));
}

}  // namespace
}  // namespace test
}  // namespace lark
