#include "lark/platform/standin/Platform.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "lark/core/Log.h"
#include "lark/platform/standin/AppServices.h"
#include "lark/platform/standin/HeadlessSurface.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/platform/standin/SdlWindow.h"

namespace lark {
namespace standin {

namespace {

bool s_started = false;
Platform::Backend s_backend = Platform::Backend::HEADLESS;

std::vector<std::unique_ptr<Surface>>& surfaces() {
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
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log("Platform: the window system is not available (%s)", SDL_GetError());
            return false;
        }
        // The buffer swap waits for vsync: the run loop need not wait.
        RunLoop::getMain()->setPacer(FramePacer(0.0));
        AppServices::getInstance()->setUrlOpener(
            [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; });
    } else {
        RunLoop::getMain()->setPacer(FramePacer(FramePacer::kDisplayRefreshPeriod));
    }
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

Surface* Platform::createSurface(const Rect& framePoints, bool rgba8, GLenum depthFormat) {
    std::unique_ptr<Surface> surface;
    if (getBackend() == Backend::WINDOW) {
        surface = SdlWindow::create(framePoints, rgba8, depthFormat);
    } else {
        surface = std::make_unique<HeadlessSurface>(framePoints.size);
    }
    if (surface == nullptr) {
        return nullptr;
    }
    surfaces().push_back(std::move(surface));
    return surfaces().back().get();
}

void Platform::shutDown() {
    surfaces().clear();
    if (s_started && s_backend == Backend::WINDOW) {
        AppServices::getInstance()->setUrlOpener(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    s_started = false;
    s_backend = Backend::HEADLESS;
}

}  // namespace standin
}  // namespace lark
