// The GL view bound to a surface: context attributes and formats, content
// scale, keyboard focus, the VR seam, ending, and the window backend.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventCustom.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/IMEDispatcher.h"
#include "lark/platform/standin/DeviceProfile.h"
#include "lark/platform/standin/Platform.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "lark/shell/ios/DirectorCaller.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/SurfaceViewSupport.h"

namespace lark {
namespace {

// Follows a GL view from creation to its end: context attributes turn into surface formats, scale,
// keyboard focus and a VR renderer act on the view, and in the window tests SDL events travel
// through the run loop to the director or the text field. The recording classes turn calls into
// strings, so that a test can compare their order too. Director, pacer, attributes and platform
// backend belong to the process and would outlast a test without TearDown. A window test starts
// the backend before it creates the view, and pushes events before the turn that should collect
// them.
class JournalVR : public VRIRenderer {
public:
    explicit JournalVR(std::vector<std::string>* journal) : _journal(journal) {}
    ~JournalVR() override { _journal->push_back("deleted"); }
    void setup(GLView*) override { _journal->push_back("setup"); }
    void cleanup() override { _journal->push_back("cleanup"); }
    void render(Scene*, Renderer*) override { _journal->push_back("render"); }

private:
    std::vector<std::string>* _journal;
};

class GLViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the check below: googletest runs TearDown even after a skip in SetUp, and
        // TearDown hands these attributes back.
        _savedAttrs = GLView::getGLContextAttrs();
        if (!test::surfaceViewsAvailable()) {
            GTEST_SKIP() << "no GL context for surface views on this machine";
        }
    }

    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::shutDownDirector();
        DirectorCaller::destroy();
        GLView::setGLContextAttrs(_savedAttrs);
        // Back to the initial formats for the next test.
        GLContextAttrs initial = {5, 6, 5, 0, 16, 0};
        GLView::setGLContextAttrs(initial);
        GLViewImpl::convertAttrs();
        standin::Platform::shutDown();
        standin::RunLoop::getMain()->setPacer(standin::FramePacer());
    }

    GLContextAttrs _savedAttrs{};
};

TEST_F(GLViewTest, ContextAttributesStartAt565AndDepth16) {
    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    EXPECT_EQ(attrs.redBits, 5);
    EXPECT_EQ(attrs.greenBits, 6);
    EXPECT_EQ(attrs.blueBits, 5);
    EXPECT_EQ(attrs.alphaBits, 0);
    EXPECT_EQ(attrs.depthBits, 16);
    EXPECT_EQ(attrs.stencilBits, 0);
    EXPECT_EQ(GLViewImpl::getPixelFormat(), GLViewImpl::ColorFormat::RGB565);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), static_cast<GLenum>(0x81A5));
}

TEST_F(GLViewTest, AttributesSelectFormatsOrKeepThem) {
    struct Case {
        GLContextAttrs attrs;
        GLViewImpl::ColorFormat color;
        GLenum depth;
    };
    // Applied in order: unmatched combinations keep what the previous row set.
    const Case cases[] = {
        {{8, 8, 8, 8, 24, 8}, GLViewImpl::ColorFormat::RGBA8, 0x88F0},
        {{8, 8, 8, 0, 16, 0}, GLViewImpl::ColorFormat::RGBA8, 0x88F0},
        {{5, 6, 5, 0, 0, 0}, GLViewImpl::ColorFormat::RGB565, 0},
        {{4, 4, 4, 4, 24, 0}, GLViewImpl::ColorFormat::RGB565, 0},
    };
    for (const Case& c : cases) {
        GLContextAttrs attrs = c.attrs;
        GLView::setGLContextAttrs(attrs);
        GLViewImpl::convertAttrs();
        EXPECT_EQ(GLViewImpl::getPixelFormat(), c.color);
        EXPECT_EQ(GLViewImpl::getDepthFormat(), c.depth);
    }
}

TEST_F(GLViewTest, NullSurfaceGivesNoView) {
    EXPECT_EQ(GLViewImpl::createWithEAGLView(nullptr), nullptr);
}

TEST_F(GLViewTest, CreateWithRectMakesASurfaceViewInTheProcessFormats) {
    standin::Platform::start(standin::Platform::Backend::HEADLESS);
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    // convertAttrs() is not called here: the surface formats checked below show that
    // createWithRect() converts the attributes itself.
    GLView::setGLContextAttrs(attrs);
    // The view takes the screen's scale: 480 x 320 points are 960 x 640 pixels.
    DeviceProfile::getInstance()->setScreenScale(2.0f);
    GLViewImpl* view = GLViewImpl::createWithRect("ignored", Rect(0, 0, 480, 320));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_TRUE(view->getFrameSize().equals(Size(960, 640)));
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(960, 640)));
    // The name given at creation is not kept.
    EXPECT_EQ(view->getViewName(), "");
    // The cast checks nothing at run time; it holds because createWithRect() makes its surface as
    // an LKEAGLView.
    auto* surface = static_cast<LKEAGLView*>(view->getEAGLView());
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->isMultipleTouchEnabled());
    EXPECT_EQ(surface->pixelFormat(), standin::kEAGLColorFormatRGBA8);
    EXPECT_EQ(surface->depthFormat(), static_cast<GLenum>(0x88F0));
    EXPECT_FALSE(surface->multiSampling());
    // Placed in the window and laid out there.
    EXPECT_TRUE(surface->isInSuperview());
    EXPECT_EQ(surface->getLayoutCount(), 1);
    EXPECT_TRUE(surface->surfaceSize().equals(Size(960, 640)));
    // TearDown does not touch the device profile, so the scale of 2 is undone here.
    DeviceProfile::getInstance()->reset();
}

TEST_F(GLViewTest, ContentScaleSetsBothScalesAndLaysOutAgain) {
    std::unique_ptr<LKEAGLView> owned = test::makeSurfaceView(Size(100, 100));
    LKEAGLView& surface = *owned;
    GLViewImpl* view = GLViewImpl::createWithEAGLView(&surface);
    EXPECT_FALSE(view->isRetinaDisplay());
    EXPECT_TRUE(view->setContentScaleFactor(2.0f));
    EXPECT_EQ(view->getScaleX(), 2.0f);
    EXPECT_EQ(view->getScaleY(), 2.0f);
    EXPECT_EQ(view->getContentScaleFactor(), 2.0f);
    EXPECT_TRUE(view->isRetinaDisplay());
    // makeSurfaceView() lays nothing out, so this one layout comes from the scale change, which
    // gives 100 x 2 = 200 pixels a side.
    EXPECT_EQ(surface.getLayoutCount(), 1);
    EXPECT_EQ(surface.getWidth(), 200);
    EXPECT_TRUE(surface.surfaceSize().equals(Size(200, 200)));
    // The view is released while its surface still exists: owned goes at the end of this body,
    // before TearDown would clear the pool.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(GLViewTest, KeyboardStateMovesFirstResponder) {
    std::unique_ptr<LKEAGLView> owned = test::makeSurfaceView(Size(10, 10));
    LKEAGLView& surface = *owned;
    GLViewImpl* view = GLViewImpl::createWithEAGLView(&surface);
    view->setIMEKeyboardState(true);
    EXPECT_TRUE(surface.isFirstResponder());
    view->setIMEKeyboardState(false);
    EXPECT_FALSE(surface.isFirstResponder());
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(GLViewTest, VRRendererReplacesTheScenesRender) {
    std::vector<std::string> journal;
    std::unique_ptr<LKEAGLView> owned = test::makeSurfaceView(Size(10, 10));
    LKEAGLView& surface = *owned;
    GLViewImpl* view = GLViewImpl::createWithEAGLView(&surface);
    EXPECT_EQ(view->getVR(), nullptr);

    auto* vr = new JournalVR(&journal);
    view->setVR(vr);
    // Setting the same renderer again must do nothing: a plain replacement would clean up and
    // delete the object it is about to keep. The journal below therefore holds a single setup.
    view->setVR(vr);
    EXPECT_EQ(view->getVR(), vr);
    Scene* scene = Scene::create();
    view->renderScene(scene, nullptr);
    // The view owns the renderer, and removing it runs cleanup() before the delete. From here on
    // vr dangles.
    view->setVR(nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"setup", "render", "cleanup", "deleted"}));
    // Without one the scene renders itself.
    view->renderScene(scene, nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(GLViewTest, EndDestroysThePacerDetachesTheSurfaceAndReleases) {
    std::unique_ptr<LKEAGLView> owned = test::makeSurfaceView(Size(10, 10));
    LKEAGLView& surface = *owned;
    GLViewImpl* view = GLViewImpl::createWithEAGLView(&surface);
    // end() gives up one reference. This extra one keeps the view alive for the checks after it.
    view->retain();
    DirectorCaller::getInstance()->startMainLoop();
    ASSERT_EQ(standin::RunLoop::getMain()->getDisplayLinkCount(), 1u);
    // Finger 9 is still down when end() runs, so there is a touch for it to cancel.
    surface.deliverTouches(standin::Surface::TouchPhase::BEGAN, {{9, 1.0f, 1.0f, 0.0f, 0.0f}});

    const uint32_t before = view->getReferenceCount();
    view->end();
    EXPECT_EQ(view->getReferenceCount(), before - 1);
    // A link that outlived the view would go on ticking without it, so end() takes the pacer down
    // too.
    EXPECT_EQ(standin::RunLoop::getMain()->getDisplayLinkCount(), 0u);
    EXPECT_FALSE(surface.isInSuperview());
    // The finger that was down was cancelled, not left in the table.
    EXPECT_EQ(surface.getTouchesDown(), 0u);
    EXPECT_FALSE(view->isOpenGLReady());
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Starts the window backend; the reason when it cannot be had here.
const char* windowUnavailable() {
    if (standin::Platform::chooseFromEnvironment() != standin::Platform::Backend::WINDOW) {
        return "no display";
    }
    // Checking for surface views may have started the headless backend.
    standin::Platform::shutDown();
    if (!standin::Platform::start(standin::Platform::Backend::WINDOW)) {
        return "the window system did not start";
    }
    // Null means that the backend is running and a test can create its view.
    return nullptr;
}

TEST_F(GLViewTest, WindowBackendDrawsFrames) {
    if (const char* why = windowUnavailable()) {
        GTEST_SKIP() << why;
    }
    GLViewImpl* view = GLViewImpl::createWithRect("window", Rect(0, 0, 320, 240));
    ASSERT_NE(view, nullptr);
    Director::getInstance()->setOpenGLView(view);
    const uint32_t before = Director::getInstance()->getTotalFrames();
    DirectorCaller::getInstance()->startMainLoop();
    EXPECT_EQ(standin::RunLoop::getMain()->run(3), 3u);
    EXPECT_EQ(Director::getInstance()->getTotalFrames() - before, 3u);
}

// Starts the window backend on SDL's dummy video driver, which needs no
// display; the reason when it cannot be had.
const char* dummyWindowUnavailable() {
    // Checking for surface views may have started the headless backend.
    standin::Platform::shutDown();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // Kept rather than returned at once, so that the hint is cleared whether or not the start
    // worked.
    const bool started = standin::Platform::start(standin::Platform::Backend::WINDOW);
    // Read once, when the video subsystem starts.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return started ? nullptr : "SDL's dummy video driver did not start";
}

TEST_F(GLViewTest, ClosingTheWindowEndsTheDirector) {
    if (const char* why = dummyWindowUnavailable()) {
        GTEST_SKIP() << why;
    }
    GLViewImpl* view = GLViewImpl::createWithRect("window", Rect(0, 0, 320, 240));
    ASSERT_NE(view, nullptr);
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    bool reset = false;
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_RESET,
                                                           [&reset](EventCustom*) { reset = true; });
    // An ordinary frame comes first, to show that it does not send the reset event by itself.
    director->mainLoop();
    EXPECT_FALSE(reset);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    // No link is running, so the steps are made by hand: this turn takes the quit event from SDL's
    // queue and asks the director to end, and the next mainLoop() carries the ending out and sends
    // the reset event.
    standin::RunLoop::getMain()->runOnce();
    director->mainLoop();
    EXPECT_TRUE(reset);
}

// Keys typed into the window reach the engine's text field only while the
// engine holds the keyboard.
class TypedText : public IMEDelegate {
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, std::size_t length) override {
        calls.push_back("insert " + std::string(text, length));
    }
    void deleteBackward() override { calls.push_back("delete"); }
    std::vector<std::string> calls;
};

void pushText(Uint32 type, const char* text) {
    SDL_Event event{};
    event.type = type;
    // Typed and composed text sit in different members of the SDL event union, so the type picks
    // the one to fill. SDL_strlcpy() cuts text that is too long and ends it with a zero.
    if (type == SDL_TEXTINPUT) {
        SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    } else {
        SDL_strlcpy(event.edit.text, text, sizeof(event.edit.text));
    }
    SDL_PushEvent(&event);
}

void pushKey(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    // Only the key code is filled in; the scancode and modifiers stay zero, so the receiver has to
    // go by the key code.
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

TEST_F(GLViewTest, WindowKeyboardTypesIntoTheEngineWhileItHoldsTheKeyboard) {
    if (const char* why = windowUnavailable()) {
        GTEST_SKIP() << why;
    }
    GLViewImpl* view = GLViewImpl::createWithRect("window", Rect(0, 0, 320, 240));
    ASSERT_NE(view, nullptr);
    Director::getInstance()->setOpenGLView(view);
    TypedText field;
    IMEDispatcher::sharedDispatcher()->addDelegate(&field);
    IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(&field);
    DirectorCaller::getInstance()->startMainLoop();

    // The field is attached, but the view does not hold the keyboard yet, so x is dropped.
    // Attaching alone is not enough.
    pushText(SDL_TEXTINPUT, "x");
    standin::RunLoop::getMain()->run(1);
    EXPECT_TRUE(field.calls.empty());

    view->setIMEKeyboardState(true);
    // Five events wait for one refresh and are taken in order. The composition k makes no call of
    // its own; the committed ka arrives as one insert, and Return arrives as a newline.
    pushText(SDL_TEXTINPUT, "a");
    pushKey(SDLK_BACKSPACE);
    pushText(SDL_TEXTEDITING, "k");
    pushText(SDL_TEXTINPUT, "ka");
    pushKey(SDLK_RETURN);
    standin::RunLoop::getMain()->run(1);
    view->setIMEKeyboardState(false);
    pushText(SDL_TEXTINPUT, "z");
    standin::RunLoop::getMain()->run(1);
    // The dispatcher was given a pointer to the field, a local of this test, so it is removed
    // before the body ends.
    IMEDispatcher::sharedDispatcher()->removeDelegate(&field);

    EXPECT_EQ(field.calls, (std::vector<std::string>{"insert a", "delete", "insert ka", "insert \n"}));
}

}  // namespace
}  // namespace lark
