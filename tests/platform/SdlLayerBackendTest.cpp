// The window backend: closing the window calls the close handler the shell
// installed, and only that; keys pressed in the window become the engine's
// keyboard events on the director's dispatcher, with the window's key codes,
// while a text field holding the keyboard gets text instead; a left click is
// a touch, and no mouse event is ever dispatched. Runs on SDL's
// dummy video driver, so no display is needed.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventListenerKeyboard.h"
#include "lark/base/EventListenerMouse.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/EventMouse.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/standin/ApplicationEvents.h"
#include "lark/platform/standin/ApplicationState.h"
#include "lark/platform/standin/DesktopKeys.h"
#include "lark/platform/standin/SdlLayerBackend.h"
#include "lark/platform/standin/Surface.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SurfaceViewSupport.h"

namespace lark {
namespace {

using standin::SdlLayerBackend;

// Gives each test a backend with a 64 x 48 window on the dummy driver. A non-null _backend also
// tells TearDown that the video subsystem was started. GoogleTest runs TearDown after a skipped
// SetUp too, and there it must leave alone what was not set up.
class SdlLayerBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL chooses its video driver while the subsystem starts, so the hint has to be set
        // first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            // Hints hold for the whole process, so the driver choice is taken back before the skip
            // and does not reach later tests.
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
            GTEST_SKIP() << "SDL's dummy video driver is not available: " << SDL_GetError();
        }
        _backend = SdlLayerBackend::create(Rect(0, 0, 64, 48));
        ASSERT_NE(_backend, nullptr);
    }

    void TearDown() override {
        if (_backend != nullptr) {
            // The order matters: the backend goes first, while the video subsystem that its window
            // depends on is still running.
            _backend.reset();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        }
    }

    // The event waits in SDL's queue until the backend polls. SDL_PushEvent returns 1 when the
    // event was queued and 0 when a filter dropped it, so the check rules out a test that waits
    // for an event which was never there.
    static void closeWindow() {
        SDL_Event event{};
        event.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Only the key symbol and the repeat count are filled in, and the scancode stays 0, so the
    // backend has to work from the symbol. A repeat other than 0 marks the press as coming from a
    // key that is held down.
    static void pushKey(SDL_Keycode key, bool down, int repeat = 0) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.sym = key;
        event.key.repeat = static_cast<Uint8>(repeat);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // A surface view in the window, the director's GL view; null where this
    // machine makes none.
    std::unique_ptr<LKEAGLView> surfaceOnTheDirector() {
        if (!test::surfaceViewsAvailable()) return nullptr;
        std::unique_ptr<LKEAGLView> surface = test::makeSurfaceView(Size(64, 48));
        // The GL view gets a plain pointer, while the returned unique_ptr keeps ownership with the
        // test. The surface therefore has to outlive the director's use of it.
        if (surface) Director::getInstance()->setOpenGLView(GLViewImpl::createWithEAGLView(surface.get()));
        return surface;
    }
    // Call this while the surface still exists. The window lets go of its view first, then the
    // director is shut down, and clearing the pool at the end releases objects that were still
    // waiting there.
    void windDownSurface() {
        _backend->setView(nullptr);
        test::shutDownDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    std::unique_ptr<SdlLayerBackend> _backend;
};

TEST_F(SdlLayerBackendTest, ClosingTheWindowCallsTheInstalledHandler) {
    int closed = 0;
    _backend->setCloseHandler([&closed] { ++closed; });
    closeWindow();
    // Pushing only queues the event; the handler is expected to run inside poll().
    _backend->poll();
    EXPECT_EQ(closed, 1);
    // Nothing else was pending.
    _backend->poll();
    EXPECT_EQ(closed, 1);
}

TEST_F(SdlLayerBackendTest, WithoutAHandlerClosingIsOnlyLogged) {
    test::LogCapture logs;
    closeWindow();
    _backend->poll();
    EXPECT_TRUE(logs.contains("SdlLayerBackend: the window was closed; no close handler is installed"));

    int closed = 0;
    _backend->setCloseHandler([&closed] { ++closed; });
    // Null takes the handler out again, so the second close finds none installed and the count
    // stays 0.
    _backend->setCloseHandler(nullptr);
    closeWindow();
    _backend->poll();
    EXPECT_EQ(closed, 0);
}

// A view that records what the window hands it.
class RecordingView : public standin::Surface {
public:
    RecordingView() : Surface(Rect(0, 0, 64, 48)) {}
    // Answers yes so that the text field test can give this view the keyboard.
    bool canBecomeFirstResponder() override { return true; }
    // Keys are logged as "down" or "up" with their code, and typed text and deletions in other
    // words, so a single list shows which of the two routes an event took.
    void keyChanged(int32_t keyCode, bool pressed) override {
        seen.push_back((pressed ? "down " : "up ") + std::to_string(keyCode));
    }
    void insertText(const std::string& text) override { seen.push_back("text " + text); }
    void deleteBackward() override { seen.push_back("backspace"); }
    std::vector<std::string> seen;
};

TEST_F(SdlLayerBackendTest, KeysReachTheViewWithTheEnginesCodesOnceEachWay) {
    RecordingView view;
    _backend->setView(&view);
    pushKey(SDLK_LEFT, true);
    pushKey(SDLK_LEFT, true, 1);  // held: no second press
    pushKey(SDLK_LEFT, false);
    pushKey(SDLK_ESCAPE, true);
    pushKey(SDLK_a, true);
    pushKey(SDLK_F3, true);
    pushKey(SDLK_CAPSLOCK, true);  // not reported
    _backend->poll();
    // Seven pushes leave five entries, since the repeated press and Caps Lock add nothing. F3 is
    // 515, two above the 513 of F1.
    EXPECT_EQ(view.seen, (std::vector<std::string>{"down 26", "up 26", "down 6", "down 353", "down 515"}));
}

TEST_F(SdlLayerBackendTest, ATextFieldHoldingTheKeyboardGetsTextNotKeys) {
    RecordingView view;
    _backend->setView(&view);
    ASSERT_TRUE(view.becomeFirstResponder());
    pushKey(SDLK_BACKSPACE, true);
    pushKey(SDLK_BACKSPACE, false);
    _backend->poll();
    // The press becomes one deletion and the release adds nothing, so the list has a single entry
    // and no key codes.
    EXPECT_EQ(view.seen, (std::vector<std::string>{"backspace"}));
}

TEST_F(SdlLayerBackendTest, ANativeWidgetHoldingTheKeyboardGetsTextNotKeys) {
    RecordingView view;
    _backend->setView(&view);
    // Here a subview takes the keyboard and the view itself does not, yet the deletion is still
    // expected to arrive at the view.
    standin::Subview* field = view.addSubview({"UITextField", "UIControl", "UIView"});
    field->becomeFirstResponder();
    pushKey(SDLK_BACKSPACE, true);
    pushKey(SDLK_BACKSPACE, false);
    _backend->poll();
    EXPECT_EQ(view.seen, (std::vector<std::string>{"backspace"}));
}

TEST(DesktopKeysTest, TheEnginesFixedNumbersAndTheWindowsOwn) {
    struct Case {
        SDL_Keycode key;
        int32_t code;
    };
    // The character keys here have SDL's own key value plus 256: space is 32 and gives 288, Return
    // is 13 and gives 269, 'z' is 122 and gives 378. The function keys count up from 513, so F12
    // is 524. The result -1 stands for a key that is not reported.
    const Case cases[] = {
        {SDLK_ESCAPE, 6},  {SDLK_HOME, 21},     {SDLK_DELETE, 23}, {SDLK_END, 24},  {SDLK_LEFT, 26},
        {SDLK_RIGHT, 27},  {SDLK_UP, 28},       {SDLK_DOWN, 29},   {SDLK_KP_7, 36}, {SDLK_KP_PERIOD, 46},
        {SDLK_SPACE, 288}, {SDLK_RETURN, 269},  {SDLK_0, 304},     {SDLK_z, 378},   {SDLK_F1, 513},
        {SDLK_F12, 524},   {SDLK_CAPSLOCK, -1}, {SDLK_LSHIFT, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(standin::desktopKeyCode(c.key), c.code) << SDL_GetKeyName(c.key);
    }
}

// The whole way: window, surface view, GL view, dispatcher, listener.
TEST_F(SdlLayerBackendTest, AWindowKeyBecomesAKeyboardEventOnTheDirectorsDispatcher) {
    std::unique_ptr<LKEAGLView> surface = surfaceOnTheDirector();
    // Nothing was put on the director when no surface was made, so the test can leave here without
    // winding down.
    if (!surface) {
        GTEST_SKIP() << "no GL context for surface views on this machine";
    }
    std::vector<std::string> seen;
    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    // Both callbacks write to the local list by reference, so the window and the director are
    // wound down before the list goes out of scope.
    listener->onKeyPressed = [&seen](EventKeyboard::KeyCode code, Event*) {
        seen.push_back("pressed " + std::to_string(static_cast<int32_t>(code)));
    };
    listener->onKeyReleased = [&seen](EventKeyboard::KeyCode code, Event*) {
        seen.push_back("released " + std::to_string(static_cast<int32_t>(code)));
    };
    // A fixed priority ties the listener to no node, which suits a test that builds no scene.
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    _backend->setView(surface.get());
    pushKey(SDLK_RIGHT, true);
    pushKey(SDLK_RIGHT, false);
    _backend->poll();
    EXPECT_EQ(seen, (std::vector<std::string>{"pressed 27", "released 27"}));

    windDownSurface();
}

}  // namespace
}  // namespace lark

namespace lark {
namespace {

// The window ID stays 0 in this event and in the mouse and key events, so they get through only as
// long as the backend does not select events by window.
void sdlPushWindowEvent(Uint8 windowEvent) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// The type decides which member of the SDL_Event union is filled in. A wheel event ignores the
// button and the position and turns by one step. A motion event leaves its button mask at 0, so a
// drag can be recognised only from the button press pushed before it.
void sdlPushMouse(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else if (type == SDL_MOUSEWHEEL) {
        event.wheel.y = 1;
    } else {
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

TEST_F(SdlLayerBackendTest, AClickArrivesAsATouchAndNoMouseEventIsDispatched) {
    std::unique_ptr<LKEAGLView> surface = surfaceOnTheDirector();
    if (!surface) {
        GTEST_SKIP() << "no GL context for surface views on this machine";
    }
    std::vector<std::string> seen;
    EventListenerTouchOneByOne* touches = EventListenerTouchOneByOne::create();
    // Returning true claims the touch, and the moved and ended callbacks follow only for a claimed
    // touch.
    touches->onTouchBegan = [&seen](Touch*, Event*) {
        seen.push_back("touch began");
        return true;
    };
    touches->onTouchMoved = [&seen](Touch*, Event*) { seen.push_back("touch moved"); };
    touches->onTouchEnded = [&seen](Touch*, Event*) { seen.push_back("touch ended"); };
    // This listener is here to stay silent: each of its callbacks would add an entry and break the
    // exact comparison at the end.
    EventListenerMouse* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [&seen](EventMouse*) { seen.push_back("mouse down"); };
    mouse->onMouseUp = [&seen](EventMouse*) { seen.push_back("mouse up"); };
    mouse->onMouseMove = [&seen](EventMouse*) { seen.push_back("mouse move"); };
    mouse->onMouseScroll = [&seen](EventMouse*) { seen.push_back("mouse scroll"); };
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(touches, 1);
    dispatcher->addEventListenerWithFixedPriority(mouse, 2);

    _backend->setView(surface.get());
    sdlPushMouse(SDL_MOUSEMOTION, 0, 5, 5);  // no button held
    sdlPushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10);
    sdlPushMouse(SDL_MOUSEMOTION, 0, 20, 12);
    sdlPushMouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 20, 12);
    sdlPushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
    sdlPushMouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 10, 10);
    sdlPushMouse(SDL_MOUSEWHEEL, 0, 0, 0);
    _backend->poll();
    // Seven events leave three entries. The first motion comes with no button down, the left
    // press, drag and release make up the touch, and the right button and the wheel give nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{"touch began", "touch moved", "touch ended"}));

    windDownSurface();
}

TEST_F(SdlLayerBackendTest, WindowEventsBecomeTheApplicationsLifeCycle) {
    std::vector<std::string> heard;
    standin::ApplicationEvents::setHandler([&heard](standin::ApplicationEvent event) {
        // The numeric value of the event picks the name, so this list has to keep the order of the
        // ApplicationEvent enum and grow with it.
        static const char* const kNames[] = {"resign", "active", "background", "foreground", "terminate"};
        // The state is read while the handler runs, which shows on which side of the notice it
        // changes: "resign" is heard while the application is still active, and "active" when it
        // already is again.
        heard.push_back(std::string(kNames[static_cast<int>(event)]) +
                        (standin::ApplicationState::isActive() ? " (active)" : " (inactive)"));
    });
    _backend->setCloseHandler([&heard] { heard.push_back("closed"); });
    sdlPushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    sdlPushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    sdlPushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    sdlPushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    closeWindow();
    _backend->poll();
    // The handler is static and refers to the local list, so it has to be removed before the test
    // returns.
    standin::ApplicationEvents::setHandler(nullptr);
    // Closing the window gives two entries, and the terminate event has to come before the close
    // handler runs.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"resign (active)", "background (inactive)", "foreground (inactive)",
                                        "active (active)", "terminate (active)", "closed"}));
}

TEST_F(SdlLayerBackendTest, ANativeTextFieldHoldingTheKeyboardGetsTheText) {
    std::string typed;
    bool holds = true;
    // The four callbacks answer whether a field holds the keyboard and take typed text, a deletion
    // and a Return. No view is set in this test, so the typed input can arrive by this route
    // alone.
    standin::NativeTextInput::install({[&holds] { return holds; },
                                       [&typed](const char* text) { typed += text; },
                                       [&typed] { typed += "<del>"; }, [&typed] { typed += "<return>"; }});
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The event stores its text in a fixed array, and snprintf keeps within its size and always
    // terminates it.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "ab");
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    pushKey(SDLK_BACKSPACE, true);
    pushKey(SDLK_RETURN, true);
    _backend->poll();
    // The question is asked again for later input, so from here on the same text event must leave
    // the typed string unchanged.
    holds = false;
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    _backend->poll();
    // The callbacks refer to locals of this test, so an empty set replaces them before those
    // locals are gone.
    standin::NativeTextInput::install({});
    EXPECT_EQ(typed, "ab<del><return>");
}

}  // namespace
}  // namespace lark
