#include "lark/platform/standin/Platform.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "lark/base/Log.h"
#include "lark/platform/standin/AppServices.h"
#include "lark/platform/standin/HeadlessLayerBackend.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/platform/standin/SdlLayerBackend.h"
#include "lark/platform/standin/Surface.h"
#include "lark/platform/standin/X11DisplayWatch.h"

namespace lark {
namespace standin {

namespace {

bool s_started = false;
Platform::Backend s_backend = Platform::Backend::HEADLESS;

std::vector<std::unique_ptr<Surface>>& windowViews() {
    static std::vector<std::unique_ptr<Surface>> owned;
    return owned;
}

}  // namespace

Platform::Backend Platform::chooseFromEnvironment() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasDisplay =
        (display != nullptr && display[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
    return hasDisplay ? Backend::WINDOW : Backend::HEADLESS;
}

bool Platform::start(Backend backend) {
    if (s_started) {
        return false;
    }
    if (backend == Backend::WINDOW) {
        // Frames arrive as finished pixels: the window's surface is updated
        // in software rather than through a second GL context of SDL's own.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log("Platform: the window system is not available (%s)", SDL_GetError());
            return false;
        }
        // A display lost from now on ends the run cleanly (DisplayLoss.h).
        X11DisplayWatch::start();
        AppServices::getInstance()->setUrlOpener(
            [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; });
    }
    // Frames are copied into the window without waiting for vsync: the run
    // loop keeps the display's pace in both backends.
    RunLoop::getMain()->setPacer(FramePacer(FramePacer::kDisplayRefreshPeriod));
    s_backend = backend;
    s_started = true;
    return true;
}

Platform::Backend Platform::getBackend() {
    if (!s_started) {
        start(Backend::HEADLESS);
    }
    return s_backend;
}

std::unique_ptr<LayerBackend> Platform::createLayerBackend(const Rect& framePoints) {
    if (getBackend() == Backend::WINDOW) {
        return SdlLayerBackend::create(framePoints);
    }
    return std::make_unique<HeadlessLayerBackend>();
}

Surface* Platform::addToWindow(std::unique_ptr<Surface> view) {
    if (view == nullptr) {
        return nullptr;
    }
    windowViews().push_back(std::move(view));
    Surface* placed = windowViews().back().get();
    placed->didMoveToWindow();
    placed->layoutSubviews();
    return placed;
}

void Platform::shutDown() {
    // Newest first: a view may reach the ones made before it while it goes.
    std::vector<std::unique_ptr<Surface>>& views = windowViews();
    while (!views.empty()) {
        views.pop_back();
    }
    if (s_started && s_backend == Backend::WINDOW) {
        AppServices::getInstance()->setUrlOpener(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        X11DisplayWatch::stop();
    }
    s_started = false;
    s_backend = Backend::HEADLESS;
}

}  // namespace standin
}  // namespace lark
