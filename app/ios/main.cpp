// pelu: the Lark game client.
//
// Starts the platform shell (a window when a display is available, else a
// headless drawable), lets the application controller launch (GL view,
// platform operations and bridge, engine view, the scripts of the resource
// folder, the publisher's start-up: shell/AppController.h), routes the
// window's life-cycle events to it and hands control to the main run loop,
// which also drains the main dispatch queue. Options:
// see RunOptions.h (`pelu --help`); a usage error exits with status 2. The
// allocator keeps freed memory (MallocSettings.h). A run that fails (a boot
// script or main.js that did not evaluate under --frames, the first
// uncaught script error under --fail-on-script-error) exits with status 1
// and says why on its last line; so does a run whose display is lost (the X
// server gone, the window destroyed by another program:
// DisplayLossFarewell.h), at once. Closing the window is an ordinary quit.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DirectorWatch.h"
#include "DisplayLossFarewell.h"
#include "HeapReport.h"
#include "MallocSettings.h"
#include "RunOptions.h"
#include "app/ios/device/Pasteboard.h"
#include "app/ios/overlay/ZRKeyBoard2.h"
#include "app/ios/shell/AppController.h"
#include "app/ios/shell/AppDelegate.h"
#include "app/ios/shell/MainDispatchQueue.h"
#include "app/ios/shell/ScriptBoot.h"
#include "app/ios/voice/VoiceUtils.h"
#include "lark/audio/ios/standin/AudioBackEndChoice.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/InjectedFailure.h"
#include "lark/base/Log.h"
#include "lark/base/PixelRows.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/ThreadStart.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Rect.h"
#include "lark/gl/GLDriverInfo.h"
#include "lark/physics/PhysicsSceneProvider.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/platform/ResolutionPolicy.h"
#include "lark/platform/standin/ApplicationEvents.h"
#include "lark/platform/standin/ApplicationState.h"
#include "lark/platform/standin/DesktopClipboard.h"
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
#include "lark/scripting/js-bindings/manual/ScriptWatchdog.h"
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

// Saves a captured frame and says so, or why not; false when not written.
bool writeScreenshot(const FrameCapture& capture, const std::string& path) {
    if (capture.save(path)) {
        std::printf("pelu: screenshot written to %s\n", path.c_str());
        return true;
    }
    lark::log("pelu: the screenshot could not be written to %s", path.c_str());
    return false;
}

// Ends the run loop once the director's display link is gone (the window
// was closed and the director shut down, in the background too), since the
// window stays an event source until the platform shuts down. A director
// in the background keeps its link: it only draws nothing.
class StopWhenIdle : public lark::standin::RunLoopSource {
public:
    void poll() override {
        if (RunLoop::getMain()->getDisplayLinkCount() == 0) {
            RunLoop::getMain()->stop();
        }
    }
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

// Each turn of the run loop is fresh script work for the watchdog: a script
// busy past its limit within one turn has run away. A turn whose script was
// stopped ends without script; the next one runs scripts again, from its
// very start (the turn's opener), so work performed on that turn reaches
// its scripts.
class ScriptHeartbeat : public lark::standin::RunLoopSource {
public:
    explicit ScriptHeartbeat(ScriptingCore* host) : _host(host) {}

    void poll() override {
        _host->beginScriptTurn();
        ScriptWatchdog::getInstance().beat();
    }

private:
    ScriptingCore* _host;
};

// The script time limit asked for, or the default: a headless run has
// nobody to notice a frozen game, a window has its player.
std::chrono::milliseconds scriptTimeLimit(const pelu::RunOptions& options, bool headless) {
    double seconds = options.scriptTimeLimit;
    if (seconds < 0.0) {
        seconds = headless ? pelu::kHeadlessScriptTimeLimit : 0.0;
    }
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0 + 0.5));
}

// The GL view as the application controller makes it at launch: the
// surface over the window's bounds (RGBA8, 24-bit depth with 8-bit stencil,
// no retained backing, no share group, no multisampling), multiple touches
// on; then placed in the window, wrapped in a GL view and given to the
// director.
class SurfaceViewSteps {
public:
    explicit SurfaceViewSteps(const pelu::RunOptions& options) : _options(options) {}

    bool create() {
        const lark::Rect bounds(0.0f, 0.0f, static_cast<float>(_options.width),
                                static_cast<float>(_options.height));
        _surface = lark::LKEAGLView::viewWithFrame(bounds, lark::standin::kEAGLColorFormatRGBA8,
                                                   GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
        if (_surface == nullptr) {
            lark::log("pelu: the surface view could not be created");
            return false;
        }
        _surface->setMultipleTouchEnabled(true);
        return true;
    }

    bool install() {
        if (_surface == nullptr) {
            return false;
        }
        lark::LKEAGLView* placed = _surface.get();
        Platform::addToWindow(std::move(_surface));
        lark::GLViewImpl* view = lark::GLViewImpl::createWithEAGLView(placed);
        if (view == nullptr) {
            return false;
        }
        lark::Director::getInstance()->setOpenGLView(view);
        return true;
    }

private:
    const pelu::RunOptions& _options;
    std::unique_ptr<lark::LKEAGLView> _surface;
};

// The system's life-cycle events reach the application controller. The
// application's termination ends the run after the turn it comes in (an
// ordinary quit): the life cycle's last word, whichever way it came (a
// close of the window, the window system's quit on SIGTERM, --lifecycle).
class LifecycleRouter {
public:
    explicit LifecycleRouter(pelu::AppController& controller) : _controller(controller) {
        lark::standin::ApplicationEvents::setHandler(
            [this](lark::standin::ApplicationEvent event) { route(event); });
    }
    ~LifecycleRouter() { lark::standin::ApplicationEvents::setHandler(nullptr); }

    bool terminated() const { return _terminated; }

private:
    void route(lark::standin::ApplicationEvent event) {
        using lark::standin::ApplicationEvent;
        switch (event) {
            case ApplicationEvent::WillResignActive:
                _controller.applicationWillResignActive();
                break;
            case ApplicationEvent::DidBecomeActive:
                _controller.applicationDidBecomeActive();
                break;
            case ApplicationEvent::DidEnterBackground:
                _controller.applicationDidEnterBackground();
                break;
            case ApplicationEvent::WillEnterForeground:
                _controller.applicationWillEnterForeground();
                break;
            case ApplicationEvent::WillTerminate:
                if (_terminated) {
                    break;
                }
                _terminated = true;
                _controller.applicationWillTerminate();
                lark::log("pelu: the application will terminate; the run ends");
                RunLoop::getMain()->stop();
                break;
        }
    }

    pelu::AppController& _controller;
    bool _terminated = false;
};

// Sends the life-cycle events of --lifecycle at their frames (run-loop
// turns), the way the window sends them: active state and event together.
class ScriptedLifecycle : public lark::standin::RunLoopSource {
public:
    explicit ScriptedLifecycle(std::vector<pelu::LifecycleStep> steps) : _steps(std::move(steps)) {}

    void poll() override {
        using lark::standin::ApplicationEvent;
        using lark::standin::ApplicationEvents;
        using lark::standin::ApplicationState;
        for (const pelu::LifecycleStep& step : _steps) {
            if (step.frame != _turn) {
                continue;
            }
            lark::log("pelu: life cycle: %s", step.event.c_str());
            if (step.event == "resign") {
                ApplicationEvents::post(ApplicationEvent::WillResignActive);
                ApplicationState::setActive(false);
            } else if (step.event == "active") {
                ApplicationState::setActive(true);
                ApplicationEvents::post(ApplicationEvent::DidBecomeActive);
            } else if (step.event == "background") {
                ApplicationEvents::post(ApplicationEvent::DidEnterBackground);
            } else if (step.event == "foreground") {
                ApplicationEvents::post(ApplicationEvent::WillEnterForeground);
            } else if (step.event == "terminate") {
                ApplicationEvents::post(ApplicationEvent::WillTerminate);
            }
        }
        ++_turn;
    }

private:
    std::vector<pelu::LifecycleStep> _steps;
    int _turn = 0;
};

// Writes the frames of --screenshot-at as the run reaches them, by the
// frames the director has drawn (not the turns of the run loop: paused, in
// the background or restarting, a turn draws none). At the start of a turn
// the frames drawn so far are done and the last of them is shown: a shot is
// written at the first turn that finds its frame count reached. Frames
// reached at the end of the run are written by `finish`, before the
// director shuts down.
class TimedScreenshots : public lark::standin::RunLoopSource {
public:
    TimedScreenshots(std::vector<pelu::TimedScreenshot> shots, std::function<lark::LKEAGLView*()> view,
                     std::function<int()> drawnFrames)
        : _shots(std::move(shots)), _view(std::move(view)), _drawnFrames(std::move(drawnFrames)) {
        _written.assign(_shots.size(), false);
    }

    void poll() override { writeDue(); }

    // False when a frame could not be written or was never drawn.
    bool finish() {
        writeDue();
        for (std::size_t i = 0; i < _shots.size(); ++i) {
            if (!_written[i]) {
                lark::log("pelu: frame %d was never drawn; no screenshot %s", _shots[i].frame,
                          _shots[i].file.c_str());
                _ok = false;
            }
        }
        return _ok;
    }

private:
    void writeDue() {
        const int drawn = _drawnFrames();
        for (std::size_t i = 0; i < _shots.size(); ++i) {
            if (_written[i] || _shots[i].frame > drawn) {
                continue;
            }
            _written[i] = true;
            FrameCapture capture;
            capture.grab(_view());
            _ok = writeScreenshot(capture, _shots[i].file) && _ok;
        }
    }

    std::vector<pelu::TimedScreenshot> _shots;
    std::vector<bool> _written;
    std::function<lark::LKEAGLView*()> _view;
    std::function<int()> _drawnFrames;
    bool _ok = true;
};

// In a window the overlay's text field types through the window's text
// input, and the pasteboard is the desktop's clipboard.
void connectDesktopServices() {
    lark::standin::NativeTextInput::install(
        {[] { return pelu::ZRKeyBoard2::ZRInstance().textField().isFirstResponder(); },
         [](const char* text) { pelu::ZRKeyBoard2::ZRInstance().textField().insertText(text); },
         [] { pelu::ZRKeyBoard2::ZRInstance().textField().deleteBackward(); },
         [] { pelu::ZRKeyBoard2::ZRInstance().textField().pressReturn(); }});
    if (lark::standin::DesktopClipboard::isAvailable()) {
        pelu::Pasteboard::setBackend(
            {&lark::standin::DesktopClipboard::read, &lark::standin::DesktopClipboard::write});
    }
    // Voice messages record, play and travel for real on this machine.
    pelu::VoiceUtils::installAsVoiceService();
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

// Why a run failed, and whether that ends it with status 1: the first
// uncaught script error under --fail-on-script-error; else a boot script or
// main.js that did not run to its end, which fails a --frames run (a window
// run only says why). Read when the run ends, and when a script ends it with
// close().
struct RunVerdict {
    std::string failure;  // "" when nothing failed
    bool failed = false;
};

RunVerdict runVerdict(const pelu::RunOptions& options, const std::string& firstScriptError,
                      const std::string& bootFailure) {
    RunVerdict verdict;
    if (!firstScriptError.empty()) {
        verdict.failure = "stopped at the first uncaught script error: " + firstScriptError;
    } else {
        verdict.failure = bootFailure;
    }
    verdict.failed = !firstScriptError.empty() || (options.frames > 0 && !verdict.failure.empty());
    return verdict;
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
    for (const pelu::ThreadRefusal& refusal : options.threadRefusals) {
        lark::ThreadStart::refuseAfter(refusal.kind, refusal.allowed);
    }
    for (const pelu::ThreadRefusal& failure : options.allocationFailures) {
        lark::InjectedFailure::failAt(failure.kind, failure.allowed);
    }
    if (!pelu::hasMainScript(options.resources)) {
        std::fprintf(stderr, "pelu: %s has no main.js\n", options.resources.c_str());
        return 1;
    }
    // While pelu still runs one thread: a child process asks whether the
    // default audio device opens while the window and GL start; the answer
    // is read before the scripts, which make the first OpenAL call.
    lark::standin::AudioBackEndProbe audioProbe = lark::standin::AudioBackEndProbe::start();
    // The game's own files win: relative names resolve in its resource
    // folder, then in the client's boot scripts, never in whatever folder
    // pelu happens to be started from.
    if (!pelu::useResourceFolder(options.resources)) {
        return 1;
    }

    // Said from the window system's first moment to the platform's shut-down.
    pelu::DisplayLossFarewell displayLossFarewell;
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
    if (headless && (options.frames > 0 || options.unpaced)) {
        // Draw the requested frames as fast as they come.
        RunLoop::getMain()->setPacer(lark::standin::FramePacer(0.0));
    }

    // This machine's screen shows one pixel per point.
    lark::DeviceProfile::getInstance()->setScreenScale(1.0f);
    pelu::AppDelegate app;
    app.setResourceFolder(options.resources);
    // The settings store asks the live driver once the view's context exists.
    lark::GLDriverInfo::install();
    // Scenes get their physics worlds (Scene::initWithPhysics) from here on.
    lark::PhysicsSceneProvider::install();
    // The statistics display draws its lines with atlas labels; the debug
    // console reaches the GL view through the shell.
    lark::LabelAtlasStatsFactory::install();
    lark::GLViewConsoleAccess::install();
    if (options.fixedStep) {
        useFixedStep(lark::Director::getInstance());
    }
    if (options.stats) {
        lark::Director::getInstance()->setDisplayStats(true);
    }
    connectDesktopServices();
    const lark::standin::AudioBackEnd audioBackEnd = audioProbe.finish();
    lark::log("pelu: audio plays through %s", lark::standin::describeAudioBackEnd(audioBackEnd));
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host == nullptr) {
        Platform::shutDown();
        return 1;
    }
    displayLossFarewell.setScriptErrors(&host->errorLog());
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
    // A script's close() ends the process at once, as the run would have
    // ended: its last line says why a failed run failed.
    ScriptHostApplication hostApplication = host->getApplication();
    hostApplication.closeStatus = [&options, &firstScriptError, &app, host] {
        host->errorLog().flushAllRepeats();
        const RunVerdict verdict = runVerdict(options, firstScriptError, app.getBootFailure());
        if (!verdict.failure.empty()) {
            lark::log("pelu: %s", verdict.failure.c_str());
        }
        return verdict.failed ? 1 : 0;
    };
    host->setApplication(std::move(hostApplication));
    // Watched from the first boot script on (the launch attaches the
    // watchdog to the host's context); beaten first in every turn.
    ScriptWatchdog::getInstance().setLimit(scriptTimeLimit(options, headless));
    ScriptHeartbeat heartbeat(host);
    RunLoop::getMain()->addTurnOpener(&heartbeat);
    // Blocks queued for the main thread run every turn, frames or not.
    RunLoop::getMain()->addSource(&pelu::MainDispatchQueue::main());
    SurfaceViewSteps surfaceSteps(options);
    pelu::AppController controller({[&surfaceSteps] { return surfaceSteps.create(); },
                                    [&surfaceSteps] { return surfaceSteps.install(); }});
    controller.setScreenSize(options.width, options.height);
    LifecycleRouter lifecycle(controller);
    controller.didFinishLaunchingWithOptions({});

    lark::Director* director = lark::Director::getInstance();
    if (director->getOpenGLView() == nullptr) {
        lark::log("pelu: the application did not launch");
        RunLoop::getMain()->removeSource(&pelu::MainDispatchQueue::main());
        RunLoop::getMain()->removeTurnOpener(&heartbeat);
        Platform::shutDown();
        return 1;
    }
    // The termination's notification (102) waits on the main queue: the
    // game hears of it before its scripts stop, whoever ends the director
    // (the end of the run below, or a window told to quit before it).
    director->getScriptStopSteps().addBefore(pelu::kGameScriptsStopStep, "termination notice", [&lifecycle] {
        if (lifecycle.terminated()) {
            pelu::MainDispatchQueue::main().drain();
        }
    });

    // Frames drawn, by the director's own count (a scene transition holds
    // the event dispatcher off, so the after-draw event would miss its
    // frames), read when the director ends (window closed) or after the run
    // while it lives; a restart asked by the game keeps it.
    pelu::DirectorWatch directorWatch(director);
    RunLoop::getMain()->addTurnOpener(&directorWatch);

    StopWhenIdle stopWhenIdle;
    ScriptedLifecycle scriptedLifecycle(options.lifecycle);
    ScriptErrorRepeats errorRepeats(host->errorLog());
    TimedScreenshots timedScreenshots(
        options.screenshotsAt, [&app] { return app.getSurface(); },
        [&directorWatch] { return directorWatch.drawnFrames(); });
    pelu::HeapReport heapReport([&directorWatch] { return directorWatch.drawnFrames(); });
    if (options.heapReport) {
        RunLoop::getMain()->addSource(&heapReport);
    }
    if (firstScriptError.empty()) {
        RunLoop::getMain()->addSource(&stopWhenIdle);
        RunLoop::getMain()->addSource(&scriptedLifecycle);
        RunLoop::getMain()->addSource(&errorRepeats);
        RunLoop::getMain()->addSource(&timedScreenshots);
        RunLoop::getMain()->run(static_cast<uint64_t>(options.frames));
        RunLoop::getMain()->removeSource(&timedScreenshots);
        RunLoop::getMain()->removeSource(&errorRepeats);
        RunLoop::getMain()->removeSource(&scriptedLifecycle);
        RunLoop::getMain()->removeSource(&stopWhenIdle);
    }
    if (options.heapReport) {
        RunLoop::getMain()->removeSource(&heapReport);
    }

    // The frame buffers outlive the director's shut-down: the last frame
    // presented is still there.
    FrameCapture capture;
    if (!options.screenshot.empty()) {
        capture.grab(app.getSurface());
    }
    const bool timedScreenshotsWritten = timedScreenshots.finish();
    // Shutting down is a script turn of its own (onExit, cleanup): one the
    // last frame's runaway did not stop, that closes the last frame's turn
    // first (its skipped calls are counted out before the lines below).
    heartbeat.poll();
    // The termination's notification (102) waits on the main queue: the
    // game hears of it before its scenes go.
    if (lifecycle.terminated()) {
        pelu::MainDispatchQueue::main().drain();
    }
    RunLoop::getMain()->removeTurnOpener(&directorWatch);
    if (directorWatch.director() != nullptr) {
        directorWatch.stop();
        if (app.getSurface() != nullptr) {
            lark::standin::EAGLContext::setCurrentContext(app.getSurface()->getContext());
        }
        director->end();
        director->mainLoop();
    }
    const int drawnFrames = directorWatch.drawnFrames();
    // The shutdown's own turn ends here: its skipped calls, then the repeats.
    host->beginScriptTurn();
    host->errorLog().flushAllRepeats();
    lark::log("pelu: %d frames drawn", drawnFrames);
    if (options.heapReport) {
        heapReport.finish();
    }

    int status = 0;
    if (!options.screenshot.empty() && !writeScreenshot(capture, options.screenshot)) {
        status = 1;
    }
    if (!timedScreenshotsWritten) {
        status = 1;
    }
    // A scripted life cycle pauses and stops the frames on purpose; a
    // restart's turn draws none.
    if (options.frames > 0 && drawnFrames + directorWatch.restarts() < options.frames &&
        options.lifecycle.empty() && !lifecycle.terminated() && firstScriptError.empty()) {
        lark::log("pelu: only %d of %d frames were drawn", drawnFrames, options.frames);
        status = 1;
    }
    // The reason a run failed is its last line: read after everything else
    // has logged.
    const RunVerdict verdict = runVerdict(options, firstScriptError, app.getBootFailure());
    // The director's end took the engine down in order (docs/architecture.md,
    // "The teardown order"): the game's scripts stopped, what they let go
    // was drained, the engines that use the scheduler, the director and GL
    // ended (the audio engines among them), then the caches and the GL
    // view. What is left goes before the platform: the
    // script host itself (natives that die with it still find the engine
    // manager) and the last objects let go on the way, while the window's
    // GL context still exists.
    displayLossFarewell.setScriptErrors(nullptr);
    lark::ScriptEngineManager::destroyInstance();
    // A host that never became the script engine is not the manager's.
    ScriptingCore::destroyInstance();
    RunLoop::getMain()->removeSource(&pelu::MainDispatchQueue::main());
    RunLoop::getMain()->removeTurnOpener(&heartbeat);
    pelu::MainDispatchQueue::main().discardAll();
    lark::PoolManager::destroyInstance();
    Platform::shutDown();
    if (!verdict.failure.empty()) {
        lark::log("pelu: %s", verdict.failure.c_str());
    }
    return verdict.failed ? 1 : status;
}
