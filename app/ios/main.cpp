// pelu: the Lark game client.
//
// Starts the platform shell (a window when a display is available, else a
// headless drawable), creates the GL surface view as the application
// controller does at launch, launches the application, which boots the
// scripts of the resource folder (ScriptBoot.h), and hands control to the
// main run loop. Options:
// see RunOptions.h (`pelu --help`); a usage error exits with status 2. The
// allocator keeps freed memory (MallocSettings.h). A run that fails (a boot
// script or main.js that did not evaluate under --frames, the first
// uncaught script error under --fail-on-script-error) exits with status 1
// and says why on its last line.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MallocSettings.h"
#include "RunOptions.h"
#include "ScriptBoot.h"
#include "lark/audio/SimpleAudioEngine.h"
#include "lark/audio/ios/AudioEngine.h"
#include "lark/audio/ios/standin/AudioBackEndChoice.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/Log.h"
#include "lark/base/PixelRows.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Rect.h"
#include "lark/gl/GLDriverInfo.h"
#include "lark/physics/PhysicsSceneProvider.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/platform/ResolutionPolicy.h"
#include "lark/platform/standin/DeviceProfile.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/EAGLLayer.h"
#include "lark/platform/standin/FramePacer.h"
#include "lark/platform/standin/HeadlessLayerBackend.h"
#include "lark/platform/standin/Platform.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/shell/GLViewConsoleAccess.h"
#include "lark/shell/ios/Application.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "lark/text/LabelAtlasStatsFactory.h"

namespace {

using lark::standin::Platform;
using lark::standin::RunLoop;

// The last frame presented, read back from the view's default frame buffer
// (after the multisample resolve, when there is one).
struct FrameCapture {
    std::vector<unsigned char> pixels;  // RGBA, top row first
    int width = 0;
    int height = 0;

    void grab(lark::LKEAGLView* view) {
        if (view == nullptr || !lark::standin::EAGLContext::setCurrentContext(view->getContext())) {
            return;
        }
        // Without a window the drawable holds the frame last shown; the
        // render buffer may already hold another.
        if (grabShown(view)) {
            return;
        }
        const lark::Size backing = view->getRenderer()->backingSize();
        const int w = static_cast<int>(backing.width);
        const int h = static_cast<int>(backing.height);
        if (w <= 0 || h <= 0) {
            return;
        }
        const std::size_t stride = static_cast<std::size_t>(w) * 4;
        pixels.assign(stride * static_cast<std::size_t>(h), 0);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, view->getRenderer()->defaultFrameBuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        lark::flipRowsInPlace(pixels.data(), stride, static_cast<std::size_t>(h));
        width = w;
        height = h;
    }

    bool grabShown(lark::LKEAGLView* view) {
        auto* drawable = dynamic_cast<lark::standin::HeadlessLayerBackend*>(view->getLayer()->getBackend());
        if (drawable == nullptr) {
            return false;
        }
        std::vector<unsigned char> shown = drawable->readShownPixels(*view->getContext());
        lark::standin::EAGLContext::setCurrentContext(view->getContext());
        if (shown.empty()) {
            return false;
        }
        const std::size_t stride = static_cast<std::size_t>(drawable->getWidth()) * 4;
        lark::flipRowsInPlace(shown.data(), stride, static_cast<std::size_t>(drawable->getHeight()));
        pixels = std::move(shown);
        width = drawable->getWidth();
        height = drawable->getHeight();
        return true;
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

// The design resolution the game's scenes are laid out in.
constexpr float kDesignWidth = 960.0f;
constexpr float kDesignHeight = 640.0f;

class PeluApplication : public lark::Application {
public:
    bool applicationDidFinishLaunching() override {
        lark::Director* director = lark::Director::getInstance();
        auto* view = dynamic_cast<lark::GLViewImpl*>(director->getOpenGLView());
        if (view == nullptr) {
            view = lark::GLViewImpl::createWithRect("pelu", lark::Rect(0.0f, 0.0f, 960.0f, 640.0f));
            if (view == nullptr) {
                lark::log("pelu: the GL view could not be created");
                return false;
            }
            director->setOpenGLView(view);
        }
        view->setDesignResolutionSize(kDesignWidth, kDesignHeight, lark::ResolutionPolicy::SHOW_ALL);
        _surface = static_cast<lark::LKEAGLView*>(view->getEAGLView());
        director->setClearColor(lark::Color4F(0.2f, 0.2f, 0.2f, 1.0f));
        director->setAnimationInterval(1.0f / 60.0f);
        return launchScripts(director);
    }

    void applicationDidEnterBackground() override {
        lark::Director* director = lark::Director::getInstance();
        director->stopAnimation();
        director->getEventDispatcher()->dispatchCustomEvent("game_on_hide");
        LarkSound::SimpleAudioEngine* audio = LarkSound::SimpleAudioEngine::getInstance();
        audio->pauseBackgroundMusic();
        audio->pauseAllEffects();
    }

    void applicationWillEnterForeground() override {
        lark::Director* director = lark::Director::getInstance();
        director->startAnimation();
        director->getEventDispatcher()->dispatchCustomEvent("game_on_show");
        LarkSound::SimpleAudioEngine* audio = LarkSound::SimpleAudioEngine::getInstance();
        audio->resumeBackgroundMusic();
        audio->resumeAllEffects();
    }

    // The surface view; the window owns it until the platform shuts down.
    lark::LKEAGLView* getSurface() const { return _surface; }
    // Why a boot script or main.js did not run to its end at the last
    // launch; "" when they all did.
    const std::string& getBootFailure() const { return _bootFailure; }

private:
    // The scripts build the scenes; running the first one starts the
    // frames. Frames start anyway, so a main.js that runs no scene (yet)
    // shows the clear colour rather than stopping the client.
    bool launchScripts(lark::Director* director) {
        if (!pelu::bootScripts(this, _bootFailure)) {
            return false;
        }
        director->startAnimation();
        return true;
    }

    lark::LKEAGLView* _surface = nullptr;
    std::string _bootFailure;
};

// Prints the repeat counts of script errors that have gone quiet, once per
// turn of the run loop.
class ScriptErrorRepeats : public lark::standin::RunLoopSource {
public:
    explicit ScriptErrorRepeats(ScriptErrorLog& log) : _log(log) {}
    void poll() override { _log.flushQuietRepeats(); }

private:
    ScriptErrorLog& _log;
};

// What the application controller does at launch: the surface view over
// the window's bounds (RGBA8, 24-bit depth with 8-bit stencil, no retained
// backing, no share group, no multisampling), multiple touches on, placed
// in the window, wrapped in a GL view and given to the director. False
// when the view cannot be made.
bool createSurfaceView(const pelu::RunOptions& options) {
    const lark::Rect bounds(0.0f, 0.0f, static_cast<float>(options.width),
                            static_cast<float>(options.height));
    std::unique_ptr<lark::LKEAGLView> surface = lark::LKEAGLView::viewWithFrame(
        bounds, lark::standin::kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
    if (surface == nullptr) {
        lark::log("pelu: the surface view could not be created");
        return false;
    }
    surface->setMultipleTouchEnabled(true);
    lark::LKEAGLView* placed = surface.get();
    Platform::addToWindow(std::move(surface));
    lark::GLViewImpl* view = lark::GLViewImpl::createWithEAGLView(placed);
    if (view == nullptr) {
        return false;
    }
    lark::Director::getInstance()->setOpenGLView(view);
    return true;
}

// The game clock follows the director's frame count: each frame is one
// animation interval after the one before however long it took to draw, so
// a headless run shows the same scene at the same frame on any machine.
void useFixedStep(lark::Director* director) {
    using Clock = lark::Director::Clock;
    director->setTimeSource([director] {
        const std::chrono::duration<double> elapsed(static_cast<double>(director->getAnimationInterval()) *
                                                    director->getTotalFrames());
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(elapsed));
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything allocates: the settings apply to what comes after.
    pelu::applyMallocSettings();
    const pelu::ParsedOptions parsed = pelu::parseRunOptions(argc, argv);
    if (parsed.outcome == pelu::ParsedOptions::Outcome::kHelp) {
        std::fputs(pelu::usageText(), stdout);
        return 0;
    }
    if (parsed.outcome == pelu::ParsedOptions::Outcome::kUsageError) {
        std::fprintf(stderr, "pelu: %s\n%s", parsed.error.c_str(), pelu::usageText());
        return pelu::kUsageErrorStatus;
    }
    const pelu::RunOptions& options = parsed.options;
    if (!pelu::hasMainScript(options.resources)) {
        std::fprintf(stderr, "pelu: %s has no main.js\n", options.resources.c_str());
        return 1;
    }
    // While pelu still runs one thread: a child process asks whether the
    // default audio device opens while the window and GL start; the answer
    // is read before the scripts, which make the first OpenAL call.
    lark::standin::AudioBackEndProbe audioProbe = lark::standin::AudioBackEndProbe::start();
    lark::FileUtils::getInstance()->addSearchPath(options.resources);
    // The client's own boot scripts serve a game that brings none.
    const std::string bootFolder = pelu::clientBootFolder();
    if (bootFolder.empty()) {
        lark::log("pelu: the client's boot scripts (boot/script beside pelu) were not found");
    } else {
        lark::FileUtils::getInstance()->addSearchPath(bootFolder);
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

    // This machine's screen shows one pixel per point.
    lark::DeviceProfile::getInstance()->setScreenScale(1.0f);
    PeluApplication app;
    // The settings store asks the live driver once the view's context exists.
    lark::GLDriverInfo::install();
    // Scenes get their physics worlds (Scene::initWithPhysics) from here on.
    lark::PhysicsSceneProvider::install();
    // The statistics display draws its lines with atlas labels; the debug
    // console reaches the GL view through the shell.
    lark::LabelAtlasStatsFactory::install();
    lark::GLViewConsoleAccess::install();
    if (!createSurfaceView(options)) {
        Platform::shutDown();
        return 1;
    }
    if (options.fixedStep) {
        useFixedStep(lark::Director::getInstance());
    }
    if (options.stats) {
        lark::Director::getInstance()->setDisplayStats(true);
    }
    const lark::standin::AudioBackEnd audioBackEnd = audioProbe.finish();
    lark::log("pelu: audio plays through %s", lark::standin::describeAudioBackEnd(audioBackEnd));
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host == nullptr) {
        Platform::shutDown();
        return 1;
    }
    // The first uncaught error ends the run when asked: it stops the run
    // loop, or keeps it from starting when the boot scripts raised it.
    std::string firstScriptError;
    if (options.failOnScriptError) {
        host->errorLog().setObserver([&firstScriptError](const ScriptError& error) {
            if (firstScriptError.empty()) {
                firstScriptError = error.headline();
            }
            RunLoop::getMain()->stop();
        });
    }
    app.run();

    lark::Director* director = lark::Director::getInstance();
    if (director->getOpenGLView() == nullptr) {
        lark::log("pelu: the application did not launch");
        Platform::shutDown();
        return 1;
    }

    // Frames drawn, by the director's own count (a scene transition holds
    // the event dispatcher off, so the after-draw event would miss its
    // frames): read when the director reports its reset as it shuts down
    // (window closed), or after the run while it lives.
    const uint32_t framesBefore = director->getTotalFrames();
    int drawnFrames = 0;
    bool directorAlive = true;
    lark::EventDispatcher* dispatcher = director->getEventDispatcher();
    auto* onReset = lark::EventListenerCustom::create(lark::Director::EVENT_RESET, [&](lark::EventCustom*) {
        drawnFrames = static_cast<int>(director->getTotalFrames() - framesBefore);
        directorAlive = false;
    });
    dispatcher->addEventListenerWithFixedPriority(onReset, 1);

    StopWhenIdle stopWhenIdle;
    ScriptErrorRepeats errorRepeats(host->errorLog());
    if (firstScriptError.empty()) {
        RunLoop::getMain()->addSource(&stopWhenIdle);
        RunLoop::getMain()->addSource(&errorRepeats);
        RunLoop::getMain()->run(static_cast<uint64_t>(options.frames));
        RunLoop::getMain()->removeSource(&errorRepeats);
        RunLoop::getMain()->removeSource(&stopWhenIdle);
    }

    // The frame buffers outlive the director's shut-down: the last frame
    // presented is still there.
    FrameCapture capture;
    if (!options.screenshot.empty()) {
        capture.grab(app.getSurface());
    }
    if (directorAlive) {
        drawnFrames = static_cast<int>(director->getTotalFrames() - framesBefore);
        dispatcher->removeEventListener(onReset);
        if (app.getSurface() != nullptr) {
            lark::standin::EAGLContext::setCurrentContext(app.getSurface()->getContext());
        }
        director->end();
        director->mainLoop();
    }
    host->errorLog().flushAllRepeats();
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
    if (options.frames > 0 && drawnFrames < options.frames && firstScriptError.empty()) {
        lark::log("pelu: only %d of %d frames were drawn", drawnFrames, options.frames);
        status = 1;
    }
    // The reason a run failed is its last line: read after everything else
    // has logged.
    std::string failure;
    if (!firstScriptError.empty()) {
        failure = "stopped at the first uncaught script error: " + firstScriptError;
    } else if (!app.getBootFailure().empty()) {
        failure = app.getBootFailure();
    }
    const bool failed = !firstScriptError.empty() || (options.frames > 0 && !failure.empty());
    // The audio engines go before the scripts, whose finish callbacks they
    // may still hold: their threads are joined and the device closed.
    lark::experimental::AudioEngine::end();
    LarkSound::SimpleAudioEngine::end();
    // The script engine goes before the platform: natives that die with
    // the scripts still find the engine manager.
    lark::ScriptEngineManager::destroyInstance();
    // A host that never became the script engine is not the manager's.
    ScriptingCore::destroyInstance();
    Platform::shutDown();
    if (!failure.empty()) {
        lark::log("pelu: %s", failure.c_str());
    }
    return failed ? 1 : status;
}
