// pelu: the Lark game client.
//
// Starts the platform shell (a window when a display is available, else a
// headless surface), launches the application, which shows the native demo
// scene, and hands control to the main run loop. Options: see RunOptions.h.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "RunOptions.h"
#include "lark/core/Director.h"
#include "lark/core/EventCustom.h"
#include "lark/core/EventDispatcher.h"
#include "lark/core/EventListenerCustom.h"
#include "lark/core/Log.h"
#include "lark/core/math/Color.h"
#include "lark/core/math/Rect.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/platform/ResolutionPolicy.h"
#include "lark/platform/ios/Application.h"
#include "lark/platform/ios/GLViewImpl.h"
#include "lark/platform/standin/FramePacer.h"
#include "lark/platform/standin/Platform.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/platform/standin/Surface.h"
#include "lark/renderer/gl/GLDriverInfo.h"

namespace {

using lark::standin::Platform;
using lark::standin::RunLoop;

// The last frame drawn, read back before the buffers are swapped.
struct FrameCapture {
    std::vector<unsigned char> pixels;  // RGBA, top row first
    int width = 0;
    int height = 0;

    void grab(int w, int h) {
        if (w <= 0 || h <= 0) {
            return;
        }
        const std::size_t stride = static_cast<std::size_t>(w) * 4;
        std::vector<unsigned char> raw(stride * static_cast<std::size_t>(h));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        // GL rows run bottom-up; images run top-down.
        pixels.resize(raw.size());
        for (int row = 0; row < h; ++row) {
            const std::size_t from = static_cast<std::size_t>(h - 1 - row) * stride;
            std::copy(raw.begin() + static_cast<std::ptrdiff_t>(from),
                      raw.begin() + static_cast<std::ptrdiff_t>(from + stride),
                      pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * stride));
        }
        width = w;
        height = h;
    }

    bool save(const std::string& path) const {
        if (pixels.empty()) {
            return false;
        }
        auto* image = new lark::Image();
        bool ok =
            image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8);
        ok = ok && image->saveToFile(path, false);
        image->release();
        return ok;
    }
};

// Ends the run loop once the director's display link is gone (the window
// was closed and the director shut down), since the window stays an event
// source until the platform shuts down.
class StopWhenIdle : public lark::standin::RunLoopSource {
public:
    void poll() override {
        if (RunLoop::getMain()->getDisplayLinkCount() == 0) {
            RunLoop::getMain()->stop();
        }
    }
};

class PeluApplication : public lark::Application {
public:
    explicit PeluApplication(const pelu::RunOptions& options) : _options(options) {}

    bool applicationDidFinishLaunching() override {
        lark::Director* director = lark::Director::getInstance();
        lark::GLViewImpl* view = lark::GLViewImpl::createWithRect(
            "pelu",
            lark::Rect(0.0f, 0.0f, static_cast<float>(_options.width), static_cast<float>(_options.height)));
        if (view == nullptr) {
            lark::log("pelu: the GL view could not be created");
            return false;
        }
        view->setDesignResolutionSize(pelu::DemoScene::kDesignWidth, pelu::DemoScene::kDesignHeight,
                                      lark::ResolutionPolicy::SHOW_ALL);
        // The settings store asks the live driver once the view's context exists.
        lark::GLDriverInfo::install();
        director->setOpenGLView(view);
        _surface = static_cast<lark::standin::Surface*>(view->getEAGLView());
        director->setClearColor(lark::Color4F(0.2f, 0.2f, 0.2f, 1.0f));
        director->setAnimationInterval(1.0f / 60.0f);

        pelu::DemoScene* scene = pelu::DemoScene::create();
        if (scene == nullptr) {
            lark::log("pelu: the demo scene could not be created");
            return false;
        }
        director->runWithScene(scene);
        return true;
    }

    void applicationDidEnterBackground() override { lark::Director::getInstance()->stopAnimation(); }

    void applicationWillEnterForeground() override { lark::Director::getInstance()->startAnimation(); }

    // The view's surface; the platform owns it until it shuts down.
    lark::standin::Surface* getSurface() const { return _surface; }

private:
    pelu::RunOptions _options;
    lark::standin::Surface* _surface = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    const pelu::RunOptions options = pelu::parseRunOptions(argc, argv);
    if (!options.resources.empty()) {
        lark::FileUtils::getInstance()->addSearchPath(options.resources);
    }

    const char* display = std::getenv("DISPLAY");
    const bool wantWindow = !options.headless && display != nullptr && *display != '\0';
    bool started = false;
    if (wantWindow) {
        started = Platform::start(Platform::Backend::WINDOW);
        if (!started) {
            lark::log("pelu: the window could not be opened; running headless");
        }
    }
    if (!started && !Platform::start(Platform::Backend::HEADLESS)) {
        lark::log("pelu: the platform could not be started");
        return 1;
    }
    const bool headless = Platform::getBackend() == Platform::Backend::HEADLESS;
    if (headless && options.frames > 0) {
        // Draw the requested frames as fast as they come.
        RunLoop::getMain()->setPacer(lark::standin::FramePacer(0.0));
    }

    PeluApplication app(options);
    app.run();

    lark::Director* director = lark::Director::getInstance();
    if (director->getOpenGLView() == nullptr) {
        lark::log("pelu: the application did not launch");
        Platform::shutDown();
        return 1;
    }

    // Frames drawn, the last one captured when a screenshot is wanted; the
    // director reports its reset when it shuts down (window closed).
    int drawnFrames = 0;
    bool directorAlive = true;
    FrameCapture capture;
    lark::EventDispatcher* dispatcher = director->getEventDispatcher();
    auto* afterDraw =
        lark::EventListenerCustom::create(lark::Director::EVENT_AFTER_DRAW, [&](lark::EventCustom*) {
            ++drawnFrames;
            if (options.screenshot.empty() || (options.frames > 0 && drawnFrames != options.frames)) {
                return;
            }
            lark::standin::Surface* surface = app.getSurface();
            if (surface != nullptr) {
                capture.grab(surface->getWidth(), surface->getHeight());
            }
        });
    auto* onReset = lark::EventListenerCustom::create(lark::Director::EVENT_RESET,
                                                      [&](lark::EventCustom*) { directorAlive = false; });
    dispatcher->addEventListenerWithFixedPriority(afterDraw, 1);
    dispatcher->addEventListenerWithFixedPriority(onReset, 1);

    StopWhenIdle stopWhenIdle;
    RunLoop::getMain()->addSource(&stopWhenIdle);
    RunLoop::getMain()->run(static_cast<uint64_t>(options.frames));
    RunLoop::getMain()->removeSource(&stopWhenIdle);

    if (directorAlive) {
        dispatcher->removeEventListener(afterDraw);
        dispatcher->removeEventListener(onReset);
        lark::standin::Surface* surface = app.getSurface();
        if (surface != nullptr) {
            surface->makeCurrent();
        }
        director->end();
        director->mainLoop();
    }
    lark::log("pelu: %d frames drawn", drawnFrames);

    int status = 0;
    if (!options.screenshot.empty()) {
        if (capture.save(options.screenshot)) {
            std::printf("pelu: screenshot written to %s\n", options.screenshot.c_str());
        } else {
            lark::log("pelu: the screenshot could not be written to %s", options.screenshot.c_str());
            status = 1;
        }
    }
    if (options.frames > 0 && drawnFrames < options.frames) {
        lark::log("pelu: only %d of %d frames were drawn", drawnFrames, options.frames);
        status = 1;
    }
    Platform::shutDown();
    return status;
}
