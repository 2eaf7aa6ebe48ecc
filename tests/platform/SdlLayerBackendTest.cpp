// The window backend: closing the window calls the close handler the shell
// installed, and only that. Runs on SDL's dummy video driver, so no display
// is needed.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "lark/platform/standin/SdlLayerBackend.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using standin::SdlLayerBackend;

class SdlLayerBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
            GTEST_SKIP() << "SDL's dummy video driver is not available: " << SDL_GetError();
        }
        _backend = SdlLayerBackend::create(Rect(0, 0, 64, 48));
        ASSERT_NE(_backend, nullptr);
    }

    void TearDown() override {
        if (_backend != nullptr) {
            _backend.reset();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        }
    }

    static void closeWindow() {
        SDL_Event event{};
        event.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    std::unique_ptr<SdlLayerBackend> _backend;
};

TEST_F(SdlLayerBackendTest, ClosingTheWindowCallsTheInstalledHandler) {
    int closed = 0;
    _backend->setCloseHandler([&closed] { ++closed; });
    closeWindow();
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
    _backend->setCloseHandler(nullptr);
    closeWindow();
    _backend->poll();
    EXPECT_EQ(closed, 0);
}

}  // namespace
}  // namespace lark
