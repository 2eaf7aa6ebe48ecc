/*
 * Runs the game one frame per mainLoop() call: it measures time, steps the scheduler, switches
 * scenes, renders and empties the autorelease pool. The scene methods change the stack and note
 * the wanted scene in _nextScene; switchToNextScene() makes the change inside drawScene(), after
 * the updates. In the same way end() and restart() only set flags, which mainLoop() acts on at its
 * next call, and both paths pass through resetEngineState(). The director holds the renderer,
 * scheduler, action manager, event dispatcher and view, and forwards matrix-stack calls to the
 * renderer.
 */
#include "lark/core/Director.h"

#include <algorithm>
#include <new>
#include <string>

#include "lark/actions/ActionManager.h"
#include "lark/actions/TransitionScene.h"
#include "lark/core/AsyncTaskPool.h"
#include "lark/core/AutoreleasePool.h"
#include "lark/core/Configuration.h"
#include "lark/core/EventCustom.h"
#include "lark/core/EventDispatcher.h"
#include "lark/core/GLViewProtocol.h"
#include "lark/core/Log.h"
#include "lark/core/PoolManager.h"
#include "lark/core/Scheduler.h"
#include "lark/core/ScriptEngineProtocol.h"
#include "lark/core/Value.h"
#include "lark/core/math/Vec3.h"
#include "lark/core/math/Vec4.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/platform/ios/Application.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramStateCache.h"
#include "lark/renderer/FrameBuffer.h"
#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/MatrixStacks.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Node.h"
#include "lark/scene/PrimitiveDraw.h"

namespace lark {

const char* const Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* const Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* const Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* const Director::EVENT_BEFORE_UPDATE = "director_before_update";
const char* const Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* const Director::EVENT_RESET = "director_reset";

namespace {

Director* s_sharedDirector = nullptr;

// Four frames per second keep a paused game responsive at little cost.
constexpr float kPausedAnimationInterval = 1.0f / 4;
constexpr std::size_t kReservedScenes = 15;

// With these planes the 2D projection shows nodes whose z lies between -1024 and 1024; what lies
// beyond is clipped.
constexpr float kOrthographicNearPlane = -1024.0f;
constexpr float kOrthographicFarPlane = 1024.0f;
constexpr float kPerspectiveFieldOfView = 60.0f;
constexpr float kPerspectiveNearPlane = 10.0f;
// With a 60-degree field of view, an eye at height / 1.1566 sees the whole
// window height on the plane z = 0.
constexpr float kEyeDistanceDivisor = 1.1566f;

Value engineSetting(const char* key, const Value& defaultValue) {
    return Configuration::getInstance()->getValue(key, defaultValue);
}

// The caller owns the event: init() keeps each one in a field and the destructor deletes it. The
// director travels as user data, so a listener can reach it from the event.
EventCustom* createEngineEvent(const char* name, Director* director) {
    auto* event = new EventCustom(name);
    event->setUserData(director);
    return event;
}

// Answers the renderer layer's questions about the frames from the
// director.
class DirectorFrameDriver : public FrameDriver {
public:
    explicit DirectorFrameDriver(const Director* director) : _director(director) {}

    Renderer* getRenderer() const override { return _director->getRenderer(); }
    float getContentScaleFactor() const override { return _director->getContentScaleFactor(); }
    // Counted in frames, not read from the clock: 120 frames at an interval of 1/60 give 2
    // seconds, however long they really took.
    float getAnimationTime() const override {
        return static_cast<float>(_director->getTotalFrames()) * _director->getAnimationInterval();
    }

private:
    // A plain pointer is enough, since the director owns this driver through _frameDriver.
    const Director* _director;
};

}  // namespace

// ---------------------------------------------------------------------------
// Singleton and set-up

Director* Director::getInstance() {
    if (s_sharedDirector == nullptr) {
        // Stored before init() so that anything init() builds finds it.
        s_sharedDirector = new Director();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

// Gives the fields empty values only; the objects are built in init(). _invalid starts true, so
// nothing can be drawn before init() clears it.
Director::Director()
    : _shutDownInNextLoop(false),
      _restartDirectorInNextLoop(false),
      _scheduler(nullptr),
      _actionManager(nullptr),
      _eventDispatcher(nullptr),
      _eventProjectionChanged(nullptr),
      _eventAfterDraw(nullptr),
      _eventAfterVisit(nullptr),
      _eventBeforeUpdate(nullptr),
      _eventAfterUpdate(nullptr),
      _eventResetDirector(nullptr),
      _deltaTime(0.0f),
      _openGLView(nullptr),
      _textureCache(nullptr),
      _animationInterval(0.0f),
      _oldAnimationInterval(0.0f),
      _displayStats(false),
      _accumDt(0.0f),
      _frameRate(0.0f),
      _FPSLabel(nullptr),
      _drawnBatchesLabel(nullptr),
      _drawnVerticesLabel(nullptr),
      _paused(false),
      _totalFrames(0),
      _secondsPerFrame(0.0f),
      _runningScene(nullptr),
      _nextScene(nullptr),
      _sendCleanupToScene(false),
      _nextDeltaTimeZero(false),
      _projection(Projection::DEFAULT),
      _winSizeInPoints(Size::ZERO),
      _contentScaleFactor(1.0f),
      _notificationNode(nullptr),
      _renderer(nullptr),
      _defaultFBO(nullptr),
      _console(nullptr),
      _statsLabelsNeedRebuild(true),
      _invalid(true),
      _smoothedSecondsPerFrame(0.0f) {}

bool Director::init() {
    setDefaultValues();

    _notificationNode = nullptr;
    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(kReservedScenes);
    _accumDt = 0.0f;
    _frameRate = 0.0f;
    _totalFrames = 0;
    _FPSLabel = nullptr;
    _drawnBatchesLabel = nullptr;
    _drawnVerticesLabel = nullptr;
    _lastUpdate = now();
    _secondsPerFrame = 1.0f;
    _paused = false;
    _shutDownInNextLoop = false;
    _restartDirectorInNextLoop = false;
    _invalid = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _defaultFBO = nullptr;
    _contentScaleFactor = 1.0f;

    // [console] The debug console is created here once it exists.

    _scheduler = new Scheduler();
    // The reference from new is the director's own, given back in the destructor or when
    // setActionManager() puts another manager in its place.
    _actionManager = new ActionManager();
    // Actions step before every other per-frame update.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::kPrioritySystem, false);

    _eventDispatcher = new EventDispatcher();
    // The events are built once and dispatched again each time, so the frame loop creates none.
    _eventAfterDraw = createEngineEvent(EVENT_AFTER_DRAW, this);
    _eventAfterVisit = createEngineEvent(EVENT_AFTER_VISIT, this);
    _eventBeforeUpdate = createEngineEvent(EVENT_BEFORE_UPDATE, this);
    _eventAfterUpdate = createEngineEvent(EVENT_AFTER_UPDATE, this);
    _eventProjectionChanged = createEngineEvent(EVENT_PROJECTION_CHANGED, this);
    _eventResetDirector = createEngineEvent(EVENT_RESET, this);

    // [texture cache] The texture cache is created here once it exists.
    // [renderer] The renderer and the default render-state block.
    _renderer = new Renderer();
    _frameDriver = std::make_unique<DirectorFrameDriver>(this);
    // Installed once _renderer exists, because the driver hands that pointer out.
    FrameDriver::install(_frameDriver.get());
    // Reaches the stacks through _renderer without a null check, so the renderer must be created
    // first.
    resetMatrixStack();
    RenderState::initialize();
    return true;
}

// When shutDown() leads here, resetEngineState() has already cleared the running scene and the
// notification node and their blocks find null. They do the work when the last reference is
// dropped in another way.
Director::~Director() {
    // [statistics] The three statistics labels are released here once they
    // exist.
    if (_runningScene != nullptr) {
        _runningScene->release();
        _runningScene = nullptr;
    }
    if (_notificationNode != nullptr) {
        _notificationNode->release();
        _notificationNode = nullptr;
    }
    if (_scheduler != nullptr) {
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_actionManager != nullptr) {
        _actionManager->release();
        _actionManager = nullptr;
    }
    // Released, never deleted: whoever else holds it keeps it alive.
    if (_defaultFBO != nullptr) {
        _defaultFBO->release();
        _defaultFBO = nullptr;
    }
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventBeforeUpdate;
    delete _eventAfterUpdate;
    delete _eventProjectionChanged;
    delete _eventResetDirector;
    // [renderer] [console] Both are deleted here once they exist.
    FrameDriver::uninstall(_frameDriver.get());
    // Deleted after the frame driver is uninstalled, as the driver would otherwise still hand out
    // this pointer.
    delete _renderer;
    _renderer = nullptr;
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }
    Configuration::destroyInstance();
    s_sharedDirector = nullptr;
    // The scene stack, a member, releases its scenes after this body.
}

void Director::setDefaultValues() {
    // The interval is the inverse of the rate: 60 frames per second give about 0.0167 seconds, 30
    // give about 0.0333.
    const double fps = engineSetting("lark.fps", Value(60)).asDouble();
    _oldAnimationInterval = _animationInterval = static_cast<float>(1.0 / fps);

    _displayStats = engineSetting("lark.display_fps", Value(false)).asBool();

    // The comparison is exact, so "3D" does not count as "3d". A string that matches none of the
    // three leaves _projection as the constructor set it.
    const std::string projection = engineSetting("lark.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = Projection::_3D;
    } else if (projection == "2d") {
        _projection = Projection::_2D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    }

    // As with the projection, an unknown name changes nothing and the texture class keeps its
    // current default.
    const std::string pngFormat = engineSetting("lark.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pngFormat == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    } else if (pngFormat == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    } else if (pngFormat == "rgba5551") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);
    }

    Image::setPVRImagesHavePremultipliedAlpha(
        engineSetting("lark.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

// ---------------------------------------------------------------------------
// Services

void Director::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) {
        return;
    }
    // The new scheduler is retained before the old one is released, in case the old one holds the
    // only other reference to it. Null is accepted; drawScene() then skips the scheduler step.
    if (scheduler != nullptr) {
        scheduler->retain();
    }
    if (_scheduler != nullptr) {
        _scheduler->release();
    }
    _scheduler = scheduler;
}

void Director::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) {
        return;
    }
    if (actionManager != nullptr) {
        actionManager->retain();
    }
    if (_actionManager != nullptr) {
        _actionManager->release();
    }
    _actionManager = actionManager;
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) {
        return;
    }
    // Null is accepted here too: the frame loop, setProjection() and resetEngineState() test the
    // pointer before they dispatch.
    if (dispatcher != nullptr) {
        dispatcher->retain();
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->release();
    }
    _eventDispatcher = dispatcher;
}

void Director::setOpenGLView(GLViewProtocol* openGLView) {
    if (openGLView == nullptr) {
        log("Director::setOpenGLView: the view is null; keeping the current one");
        return;
    }
    if (openGLView == _openGLView) {
        return;
    }
    Configuration::getInstance()->gatherGPUInfo();
    // This reference is held until another view replaces this one or shutDown() gives it up by
    // calling end() on the view.
    openGLView->retain();
    if (_openGLView != nullptr) {
        _openGLView->release();
    }
    _openGLView = openGLView;
    // Read before setGLDefaultValues(), because setProjection() does nothing while either side of
    // the window size is zero, as it is after init().
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    _statsLabelsNeedRebuild = true;
    setGLDefaultValues();
    // [renderer] The renderer creates its GL buffers here.
    if (_renderer != nullptr) {
        _renderer->initGLView();
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->setEnabled(true);
    }
    experimental::FrameBuffer* defaultFBO = experimental::FrameBuffer::getOrCreateDefaultFBO(_openGLView);
    if (defaultFBO != nullptr) {
        // Retained before the old one is released: if the same framebuffer comes back, releasing
        // first could free it.
        defaultFBO->retain();
    }
    if (_defaultFBO != nullptr) {
        _defaultFBO->release();
    }
    _defaultFBO = defaultFBO;
}

Size Director::getWinSizeInPixels() const {
    // With 480 x 320 points and a scale factor of 2 this gives 960 x 640 pixels.
    return _winSizeInPoints * _contentScaleFactor;
}

Size Director::getVisibleSize() const {
    return _openGLView != nullptr ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    return _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

// To be called when the view's design resolution has changed. Setting the current projection again
// is what renews the viewport and the matrices and tells listeners of the projection event.
void Director::updateWinSizeFromView() {
    if (_openGLView == nullptr) {
        log("Director::updateWinSizeFromView: no GL view is set");
        return;
    }
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    _statsLabelsNeedRebuild = true;
    setProjection(_projection);
}

void Director::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor != _contentScaleFactor) {
        _contentScaleFactor = scaleFactor;
        // Only the labels are marked. The projection is computed from the size in points, which
        // the scale factor does not change, so it needs no reload.
        _statsLabelsNeedRebuild = true;
    }
}

void Director::setClearColor(const Color4F& clearColor) {
    // [renderer] The colour goes to the renderer.
    if (_renderer != nullptr) {
        // The colour is given to the renderer and to the default framebuffer because clearFrame()
        // clears both the renderer and the framebuffers.
        _renderer->setClearColor(clearColor);
    }
    if (_defaultFBO != nullptr) {
        _defaultFBO->setClearColor(clearColor);
    }
}

// Null removes the current node. The node gets its enter and exit calls from here and not from a
// scene switch, so it stays in place while scenes come and go; drawScene() visits it after the
// running scene.
void Director::setNotificationNode(Node* node) {
    // Retained first: setting the current node again must not free it
    // between its exit and its new entry.
    if (node != nullptr) {
        node->retain();
    }
    if (_notificationNode != nullptr) {
        _notificationNode->onExitTransitionDidStart();
        _notificationNode->onExit();
        _notificationNode->cleanup();
        _notificationNode->release();
    }
    _notificationNode = node;
    if (node != nullptr) {
        node->onEnter();
        node->onEnterTransitionDidFinish();
    }
}

// ---------------------------------------------------------------------------
// Frame loop

void Director::mainLoop() {
    // At most one of the three branches runs per call, and a shutdown goes before a restart. The
    // flag is cleared before shutDown(), which ends by releasing this director: no member may be
    // touched after that call.
    if (_shutDownInNextLoop) {
        _shutDownInNextLoop = false;
        shutDown();
    } else if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartNow();
    } else if (!_invalid) {
        drawScene();
        // Objects autoreleased during the frame are released only now, when drawing is over.
        // Whatever must last into the next frame has to be retained by someone.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// The order matters. The scheduler runs before the scene switch, so a scene replaced from an
// update is already shown in the same frame, and the switch comes before any visit, so no scene is
// swapped out while it is being drawn.
void Director::drawScene() {
    computeDeltaTime();

    if (_openGLView != nullptr) {
        _openGLView->pollEvents();
    }

    // A pause holds back only the update events and the scheduler; polling, scene switches and
    // drawing go on.
    if (!_paused) {
        if (_eventDispatcher != nullptr) {
            _eventDispatcher->dispatchEvent(_eventBeforeUpdate);
        }
        if (_scheduler != nullptr) {
            _scheduler->update(_deltaTime);
        }
        if (_eventDispatcher != nullptr) {
            _eventDispatcher->dispatchEvent(_eventAfterUpdate);
        }
    }

    clearFrame();

    if (_nextScene != nullptr) {
        switchToNextScene();
    }

    // Paired with the popMatrix() below, so that model-view changes made while drawing do not pile
    // up from frame to frame. An early return between the two would break the pair.
    pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);

    if (_runningScene != nullptr) {
        _runningScene->stepPhysicsAndNavigation(_deltaTime);
        resetRenderCounters();
        // Without a view there is nothing to render into; the frame goes on
        // so that time, events and scene switches still advance.
        if (_openGLView != nullptr) {
            _openGLView->renderScene(_runningScene, _renderer);
        }
        if (_eventDispatcher != nullptr) {
            _eventDispatcher->dispatchEvent(_eventAfterVisit);
        }
    }

    if (_notificationNode != nullptr) {
        _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    }

    if (_displayStats) {
        drawStats();
    }

    renderQueues();

    if (_eventDispatcher != nullptr) {
        _eventDispatcher->dispatchEvent(_eventAfterDraw);
    }

    popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);

    // Paused frames count as well. The frame driver computes its animation time from this number.
    ++_totalFrames;

    if (_openGLView != nullptr) {
        _openGLView->swapBuffers();
    }

    // Comes after the buffer swap, so time spent waiting in swapBuffers() is part of the measured
    // work.
    if (_displayStats) {
        updateSecondsPerFrame();
    }
}

void Director::computeDeltaTime() {
    const Clock::time_point current = now();
    // The request holds for one frame and is then withdrawn. _lastUpdate moves forward on this
    // path too, so the following frame measures one ordinary interval and not the whole gap.
    if (_nextDeltaTimeZero) {
        _deltaTime = 0.0f;
        _nextDeltaTimeZero = false;
    } else {
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(current - _lastUpdate).count();
        // A clock that steps backwards must not run time backwards.
        _deltaTime = std::max(0.0f, static_cast<float>(micros) / 1000000.0f);
    }
    _lastUpdate = current;
}

Director::Clock::time_point Director::now() const {
    // Time is read here for the frame delta, for the cost of a frame and for restarts of the
    // animation, so one replaced source governs them all. An empty source falls back to Clock.
    return _timeSource ? _timeSource() : Clock::now();
}

void Director::setTimeSource(TimeSource source) {
    _timeSource = std::move(source);
}

void Director::clearFrame() {
    // [renderer] The renderer clears colour and depth.
    if (_renderer != nullptr) {
        _renderer->clear();
    }
    experimental::FrameBuffer::clearAllFBOs();
}

void Director::resetRenderCounters() {
    // [renderer] The renderer's drawn-batch and drawn-vertex counters.
    if (_renderer != nullptr) {
        _renderer->resetDrawCounters();
    }
}

void Director::renderQueues() {
    // [renderer] The renderer executes and clears its queues.
    if (_renderer != nullptr) {
        _renderer->render();
    }
}

void Director::drawStats() {
    if (_statsLabelsNeedRebuild) {
        // [statistics] The labels are (re)built here once character-map
        // labels exist.
        _statsLabelsNeedRebuild = false;
    }
    _accumDt += _deltaTime;
    if (!_displayStats || _FPSLabel == nullptr || _drawnBatchesLabel == nullptr ||
        _drawnVerticesLabel == nullptr) {
        return;
    }
    // [statistics] Frame rate, draw calls and vertices are shown here once
    // the labels exist.
}

void Director::updateSecondsPerFrame() {
    // Measures the work of this frame (from its start to now), not the
    // interval between frames.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now() - _lastUpdate).count();
    const float elapsed = static_cast<float>(micros) / 1000000.0f;
    // A running average that takes a tenth of each new value: 0.010 before and 0.020 now give
    // 0.011. It starts from zero, so steady frames of 0.020 first give 0.002, then 0.0038, and
    // approach the true value over some dozens of frames.
    _smoothedSecondsPerFrame = _smoothedSecondsPerFrame * 0.9f + elapsed * 0.1f;
    _secondsPerFrame = _smoothedSecondsPerFrame;
}

void Director::startAnimation() {
    _lastUpdate = now();
    _invalid = false;
    // Whichever thread calls this is recorded as the main one, also when setAnimationInterval()
    // restarts the animation.
    _mainThreadId = std::this_thread::get_id();
    // The application retimes its display link to the new interval.
    if (Application* application = Application::getInstance()) {
        application->setAnimationInterval(_animationInterval);
    }
    // The first frame after a start gets a delta of zero, so the time spent stopped does not reach
    // the updates as one long step.
    setNextDeltaTimeZero(true);
}

void Director::stopAnimation() {
    // From now on mainLoop() neither draws nor empties the pool, but it still carries out a
    // pending end() or restart().
    _invalid = true;
}

void Director::setAnimationInterval(float interval) {
    _animationInterval = interval;
    // While stopped, the value is only stored; the next startAnimation() passes it to the
    // application.
    if (!_invalid) {
        // Restarting makes the display link take the interval at once.
        stopAnimation();
        startAnimation();
    }
}

void Director::pause() {
    // A second pause must not get past here: it would save the paused interval of 1/4 second as
    // the one that resume() restores.
    if (_paused) {
        return;
    }
    // Saved before the next call overwrites it. With 1/60 running, 1/60 is kept here and
    // _animationInterval becomes 1/4.
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(kPausedAnimationInterval);
    _paused = true;
}

void Director::resume() {
    if (!_paused) {
        return;
    }
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0.0f;
    // startAnimation() asks for this as well, but setAnimationInterval() does not call it while
    // the animation is stopped.
    setNextDeltaTimeZero(true);
}

// ---------------------------------------------------------------------------
// Scenes

void Director::runWithScene(Scene* scene) {
    if (scene == nullptr) {
        log("Director::runWithScene: the scene is null");
        return;
    }
    // The scene is not entered yet. It waits in _nextScene until the first drawScene(), which
    // startAnimation() makes possible by clearing _invalid.
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (scene == nullptr) {
        log("Director::pushScene: the scene is null");
        return;
    }
    // The scene being covered stays on the stack and may run again, so the switch must exit it
    // without cleaning it up.
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    // A borrowed pointer: the stack's reference keeps the scene alive until switchToNextScene()
    // takes one for _runningScene.
    _nextScene = scene;
}

void Director::popScene() {
    if (_scenesStack.empty()) {
        log("Director::popScene: the scene stack is empty");
        return;
    }
    _scenesStack.popBack();
    // Removing the last scene ends the game. Otherwise the scene beneath becomes the next one, and
    // the removed scene, which _runningScene still retains if it was running, is exited and
    // cleaned up at the switch.
    if (_scenesStack.empty()) {
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
    }
}

void Director::popToRootScene() {
    // One scene is left, the bottom one. If it is the only scene already, nothing happens.
    popToSceneStackLevel(1);
}

// The level is the number of scenes to keep, and 0 ends the game. With A, B, C and a running D on
// the stack, level 2 first takes D off without cleaning it up, then cleans up and removes C, and
// makes B the next scene. D gets its exit and cleanup in switchToNextScene().
void Director::popToSceneStackLevel(int32_t level) {
    if (level < 0) {
        log("Director::popToSceneStackLevel: level %d is negative", level);
        return;
    }
    if (level == 0) {
        end();
        return;
    }
    if (_scenesStack.empty()) {
        log("Director::popToSceneStackLevel: the scene stack is empty");
        return;
    }
    const auto target = static_cast<std::size_t>(level);
    // The stack is no deeper than asked for, so there is nothing to remove and the current scene
    // goes on.
    if (target >= _scenesStack.size()) {
        return;
    }

    // The running scene keeps its own reference and exits at the next
    // switch.
    if (_scenesStack.back() == _runningScene) {
        _scenesStack.popBack();
    }
    while (_scenesStack.size() > target) {
        Scene* top = _scenesStack.back();
        if (top->isRunning()) {
            top->onExit();
        }
        // These scenes are not the running one, so switchToNextScene() will not clean them up; it
        // has to be done before the stack lets go of them.
        top->cleanup();
        _scenesStack.popBack();
    }

    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
}

void Director::replaceScene(Scene* scene) {
    if (scene == nullptr) {
        log("Director::replaceScene: the scene is null");
        return;
    }
    if (_runningScene == nullptr) {
        runWithScene(scene);
        return;
    }
    // The scene is already waiting. Going on would clean up the very scene that is about to be
    // shown.
    if (scene == _nextScene) {
        return;
    }
    if (_scenesStack.empty()) {
        log("Director::replaceScene: the scene stack is empty");
        return;
    }
    // A waiting scene that never got its turn is cleaned up here, because the switch deals only
    // with the running one. The pointer is cleared before the stack entry is replaced, since that
    // may drop the scene's last reference.
    if (_nextScene != nullptr) {
        if (_nextScene->isRunning()) {
            _nextScene->onExit();
        }
        _nextScene->cleanup();
        _nextScene = nullptr;
    }

    _sendCleanupToScene = true;
    // The depth stays the same: A, B becomes A, C. The running scene lives on through its own
    // reference until the switch.
    _scenesStack.replace(_scenesStack.size() - 1, scene);
    _nextScene = scene;
}

// Between two plain scenes the old one is exited, cleaned up if asked for, and the new one
// entered. When a transition comes next, only the transition is entered and the old scene gets no
// exit call here. When a transition has finished, it is exited itself, and the scene after it gets
// no enter call here. _nextScene must not be null.
void Director::switchToNextScene() {
    // Decided before anything changes: a transition takes over the enter
    // and exit calls of the scenes it joins.
    const bool runningIsTransition = dynamic_cast<TransitionScene*>(_runningScene) != nullptr;
    const bool nextIsTransition = dynamic_cast<TransitionScene*>(_nextScene) != nullptr;

    if (!nextIsTransition) {
        if (_runningScene != nullptr) {
            _runningScene->onExitTransitionDidStart();
            _runningScene->onExit();
        }
        if (_sendCleanupToScene && _runningScene != nullptr) {
            _runningScene->cleanup();
        }
    }

    if (_runningScene != nullptr) {
        _runningScene->release();
    }
    _runningScene = _nextScene;
    // With a reference of its own the director can keep running a scene that has been taken off
    // the stack.
    _runningScene->retain();
    _nextScene = nullptr;

    if (!runningIsTransition && _runningScene != nullptr) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// ---------------------------------------------------------------------------
// Life cycle

void Director::end() {
    // Only a request: the current frame finishes with director and view in place, and the next
    // mainLoop() shuts down.
    _shutDownInNextLoop = true;
}

void Director::restart() {
    // Also only a request, carried out by the next mainLoop() unless end() was called too, as
    // shutdown is tested first.
    _restartDirectorInNextLoop = true;
}

void Director::purgeCachedData() {
    // [text] The bitmap-font configuration cache and the glyph-atlas cache
    // are purged here once text exists.
    if (_openGLView != nullptr) {
        // [sprites] [texture cache] The sprite frames and textures that only
        // their caches hold are dropped here, and the texture cache's report
        // is logged ("%s\n"), once both caches exist.
    }
    // [files] The file-path cache is purged here once file utilities exist.
}

// The common part of shutDown() and restartNow(). The running scene leaves first, while its
// scheduler entries and listeners are still registered, and only then are the services emptied.
// The service objects themselves are kept, because a restart goes on using them.
void Director::resetEngineState() {
    if (_runningScene != nullptr) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    // Just forgotten, not released: this pointer holds no reference of its own.
    _nextScene = nullptr;

    if (_eventDispatcher != nullptr) {
        // Has to come before removeAllEventListeners() below, or no listener would be left to hear
        // it.
        _eventDispatcher->dispatchEvent(_eventResetDirector);
    }

    if (_scheduler != nullptr) {
        // This removes the action manager's own update as well, which is why restartNow()
        // schedules it again.
        _scheduler->unscheduleAll();
    }
    // Nodes outside the running scene may still hold actions; the manager
    // retains them and they retain the manager, so without this the pair
    // would outlive the director.
    if (_actionManager != nullptr) {
        _actionManager->removeAllActions();
    }

    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeAllEventListeners();
    }

    if (_notificationNode != nullptr) {
        _notificationNode->onExit();
        _notificationNode->cleanup();
        _notificationNode->release();
        _notificationNode = nullptr;
    }

    _scenesStack.clear();
    // Sets _invalid, so nothing is drawn until restartNow() calls startAnimation().
    stopAnimation();

    // [statistics] The three statistics labels are released and cleared
    // here once they exist.

    // Caches and singletons, in this order, as each exists:
    // [text] purge the bitmap-font configurations, purge the glyph atlases,
    //        shut the font rasteriser down;
    primitiveDraw::freeShader();
    // [actions] destroy the animation cache;
    // [scene] destroy the sprite-frame cache;
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    AsyncTaskPool::destroyInstance();
    GLStateCache::invalidateStateCache();
    // [renderer] release the default render-state block.
    RenderState::finalize();

    // [texture cache] The texture cache's loading thread is stopped and
    // joined, the cache released and the field cleared here once it exists.
}

void Director::shutDown() {
    resetEngineState();

    if (_openGLView != nullptr) {
        // end() gives up the reference this director held.
        GLViewProtocol* view = _openGLView;
        // Cleared before end() is called, so code reached from there finds no view instead of one
        // that is closing.
        _openGLView = nullptr;
        view->end();
    }

    // The destructor clears the singleton, so the next getInstance() builds
    // a fresh director.
    release();
}

void Director::restartNow() {
    resetEngineState();

    // [renderer] The default render-state block is created again here, and
    // [texture cache] a new texture cache, once both exist.
    RenderState::initialize();

    // Without this, actions would stand still after a restart, since unscheduleAll() also removed
    // the manager. The priority is the one used in init(), so actions again step ahead of other
    // updates.
    if (_scheduler != nullptr && _actionManager != nullptr) {
        _scheduler->scheduleUpdate(_actionManager, Scheduler::kPrioritySystem, false);
    }

    // mainLoop() does not empty the pool on the pass that restarts, so what the old run left
    // behind is released here, before the first new frame.
    PoolManager::getInstance()->getCurrentPool()->clear();

    startAnimation();

    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // The director is already running again at this point, but with an empty scene stack. Without
    // a script engine it draws no scene until someone calls runWithScene() or replaceScene().
    if (engine == nullptr) {
        log("Director::restart: no script engine is installed; the scripts are not restarted");
        return;
    }
    ScriptEventRecord event(kRestartGame, nullptr);
    engine->sendScriptEvent(&event);
}

// ---------------------------------------------------------------------------
// Projection and GL defaults

void Director::setGLDefaultValues() {
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(_projection);
}

void Director::setAlphaBlending(bool on) {
    if (on) {
        // Suits colours already multiplied by their alpha: the source is added whole and the
        // background is scaled by 1 - alpha. White at half opacity, stored as 0.5, over a grey of
        // 0.4 gives 0.5 + 0.4 * 0.5 = 0.7.
        GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    }
}

void Director::setDepthTest(bool on) {
    // [renderer] The renderer's depth test is switched here.
    if (_renderer != nullptr) {
        _renderer->setDepthTest(on);
    }
}

void Director::setViewport() {
    if (_openGLView != nullptr) {
        _openGLView->setViewPortInPoints(0.0f, 0.0f, _winSizeInPoints.width, _winSizeInPoints.height);
    }
}

float Director::getZEye() const {
    // A height of 320 puts the eye about 276.7 units in front of the plane z = 0.
    return _winSizeInPoints.height / kEyeDistanceDivisor;
}

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    // Without a size the aspect ratio below would divide by zero. Nothing changes in this case:
    // the mode is not stored and no event is sent.
    if (size.width == 0.0f || size.height == 0.0f) {
        return;
    }

    setViewport();

    switch (projection) {
        case Projection::_2D: {
            Mat4 orthographic;
            // One unit equals one point, with the origin at the lower left corner.
            Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height, kOrthographicNearPlane,
                                              kOrthographicFarPlane, &orthographic);
            loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, orthographic);
            loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
            break;
        }
        case Projection::_3D: {
            const float zEye = getZEye();
            Mat4 perspective;
            // The far plane lies half a window height behind z = 0. For a height of 320 the eye is
            // at about 276.7 and the far distance is about 436.7, so nodes are clipped once their
            // z falls below -160.
            Mat4::createPerspective(kPerspectiveFieldOfView, size.width / size.height, kPerspectiveNearPlane,
                                    zEye + size.height / 2.0f, &perspective);
            const Vec3 eye(size.width / 2.0f, size.height / 2.0f, zEye);
            const Vec3 center(size.width / 2.0f, size.height / 2.0f, 0.0f);
            const Vec3 up(0.0f, 1.0f, 0.0f);
            Mat4 lookAt;
            Mat4::createLookAt(eye, center, up, &lookAt);
            // The camera transform is folded into the projection matrix, which lets the model-view
            // stack start from identity in both modes.
            loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, perspective * lookAt);
            loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
            break;
        }
        default:
            // A custom projection is loaded by whoever chose it, typically
            // from a listener of the event below.
            break;
    }

    // Stored before the event goes out, so listeners that ask for the projection get the new one.
    // A custom projection is stored and announced as well, although no matrix was loaded for it.
    _projection = projection;
    GLStateCache::markProjectionMatrixDirty();
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->dispatchEvent(_eventProjectionChanged);
    }
}

// ---------------------------------------------------------------------------
// Matrix stacks

MatrixStack* Director::stackOfType(MatrixStackType type) {
    // Requires a renderer, which owns the stacks. The projection type stands for projection stack
    // 0; the others are reached by index through projectionStackAt().
    MatrixStacks& stacks = _renderer->getMatrixStacks();
    switch (type) {
        case MatrixStackType::MATRIX_STACK_MODELVIEW:
            return &stacks.modelView();
        case MatrixStackType::MATRIX_STACK_PROJECTION:
            return stacks.projection(0);
        case MatrixStackType::MATRIX_STACK_TEXTURE:
            return &stacks.texture();
    }
    return nullptr;
}

void Director::pushMatrix(MatrixStackType type) {
    if (MatrixStack* stack = stackOfType(type)) {
        stack->push();
    }
}

void Director::popMatrix(MatrixStackType type) {
    if (MatrixStack* stack = stackOfType(type)) {
        stack->pop();
    }
}

void Director::loadIdentityMatrix(MatrixStackType type) {
    if (MatrixStack* stack = stackOfType(type)) {
        stack->loadIdentity();
    }
}

void Director::loadMatrix(MatrixStackType type, const Mat4& matrix) {
    if (MatrixStack* stack = stackOfType(type)) {
        stack->load(matrix);
    }
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& matrix) {
    if (MatrixStack* stack = stackOfType(type)) {
        stack->multiply(matrix);
    }
}

const Mat4& Director::getMatrix(MatrixStackType type) const {
    const MatrixStacks& stacks = _renderer->getMatrixStacks();
    // Any type other than texture and projection is answered with the model-view matrix. The
    // result is a reference, so take a copy if the value is needed after the stacks change.
    switch (type) {
        case MatrixStackType::MATRIX_STACK_TEXTURE:
            return stacks.texture().top();
        case MatrixStackType::MATRIX_STACK_PROJECTION:
            return stacks.projectionTop(0);
        default:
            return stacks.modelView().top();
    }
}

void Director::resetMatrixStack() {
    _renderer->getMatrixStacks().reset();
}

void Director::initProjectionMatrixStack(std::size_t stackCount) {
    _renderer->getMatrixStacks().initProjectionStacks(stackCount);
}

std::size_t Director::getProjectionMatrixStackSize() const {
    return _renderer->getMatrixStacks().projectionCount();
}

// The shared index check of the methods below. Valid indices run from 0 to the count minus 1; with
// one stack, index 1 is logged under the name given in operation, and the null result makes the
// caller do nothing.
MatrixStack* Director::projectionStackAt(std::size_t index, const char* operation) {
    MatrixStacks& stacks = _renderer->getMatrixStacks();
    MatrixStack* stack = stacks.projection(index);
    if (stack == nullptr) {
        log("Director::%s: no projection stack %zu (there are %zu)", operation, index, stacks.projectionCount());
    }
    return stack;
}

void Director::pushProjectionMatrix(std::size_t index) {
    if (MatrixStack* stack = projectionStackAt(index, "pushProjectionMatrix")) {
        stack->push();
    }
}

void Director::popProjectionMatrix(std::size_t index) {
    if (MatrixStack* stack = projectionStackAt(index, "popProjectionMatrix")) {
        stack->pop();
    }
}

void Director::loadProjectionIdentityMatrix(std::size_t index) {
    if (MatrixStack* stack = projectionStackAt(index, "loadProjectionIdentityMatrix")) {
        stack->loadIdentity();
    }
}

void Director::loadProjectionMatrix(const Mat4& matrix, std::size_t index) {
    if (MatrixStack* stack = projectionStackAt(index, "loadProjectionMatrix")) {
        stack->load(matrix);
    }
}

void Director::multiplyProjectionMatrix(const Mat4& matrix, std::size_t index) {
    if (MatrixStack* stack = projectionStackAt(index, "multiplyProjectionMatrix")) {
        stack->multiply(matrix);
    }
}

const Mat4& Director::getProjectionMatrix(std::size_t index) const {
    const MatrixStacks& stacks = _renderer->getMatrixStacks();
    if (index >= stacks.projectionCount()) {
        log("Director::getProjectionMatrix: no projection stack %zu (there are %zu)", index,
            stacks.projectionCount());
    }
    // A bad index has only been logged above; the answer is then whatever projectionTop() gives
    // for it.
    return stacks.projectionTop(index);
}

// ---------------------------------------------------------------------------
// Coordinate conversion

Vec2 Director::convertToGL(const Vec2& point) const {
    if (_openGLView == nullptr) {
        log("Director::convertToGL: no GL view; the point is returned unchanged");
        return point;
    }
    // Reads the tops of both stacks at the time of the call, so the result depends on what is
    // loaded then, including pushes made during a frame.
    const Mat4 transform = getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION) *
                           getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    const Mat4 inverse = transform.getInversed();

    // Clip depth of the scene plane z = 0.
    const float zClip = transform.m[14] / transform.m[15];

    const Size& glSize = _openGLView->getDesignResolutionSize();
    // Maps the point to the range -1 to 1 and turns y over, because UI coordinates grow downwards.
    // On a 480 x 320 design size, (0, 0) becomes (-1, 1), the upper left corner, which is (0, 320)
    // in the scene under the 2D projection.
    const Vec4 clip(2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip, 1.0f);
    Vec4 scene;
    inverse.transformVector(clip, &scene);
    // Undoes the perspective scaling; without the division by w the 3D projection would give wrong
    // positions.
    return Vec2(scene.x / scene.w, scene.y / scene.w);
}

Vec2 Director::convertToUI(const Vec2& point) const {
    if (_openGLView == nullptr) {
        log("Director::convertToUI: no GL view; the point is returned unchanged");
        return point;
    }
    const Mat4 transform = getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION) *
                           getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    // The point is taken to lie on the plane z = 0, the same plane convertToGL() maps onto, so the
    // two conversions undo each other.
    Vec4 clip(point.x, point.y, 0.0f, 1.0f);
    transform.transformVector(&clip);
    clip.x /= clip.w;
    clip.y /= clip.w;

    const Size& glSize = _openGLView->getDesignResolutionSize();
    // Brings -1 to 1 back to the design size and turns y over again: on 480 x 320, clip (-1, -1)
    // becomes (0, 320), the lower left corner in UI coordinates.
    return Vec2(glSize.width * (clip.x * 0.5f + 0.5f), glSize.height * (0.5f - clip.y * 0.5f));
}

}  // namespace lark
