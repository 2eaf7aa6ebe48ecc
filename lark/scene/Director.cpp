// Director: the singleton, its set-up and the services it hands out.
#include "lark/scene/Director.h"

#include <string>

#include "lark/base/Configuration.h"
#include "lark/base/EventCustom.h"
#include "lark/base/GLViewProtocol.h"
#include "lark/base/Log.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/Value.h"
#include "lark/platform/Image.h"
#include "lark/platform/TextureMemory.h"
#include "lark/renderer/FrameBuffer.h"
#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Console.h"
#include "lark/scene/DirectorHooks.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"
#include "lark/scene/TextureCache.h"

namespace lark {

// init() passes each of these names to createEngineEvent(), which makes one event object that the
// director keeps until its destructor.
const char* const Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* const Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* const Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* const Director::EVENT_BEFORE_UPDATE = "director_before_update";
const char* const Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* const Director::EVENT_RESET = "director_reset";

namespace {

Director* s_sharedDirector = nullptr;

// Room reserved by init() for the scene stack: a starting capacity, not a limit on how deep it may
// grow.
constexpr std::size_t kReservedScenes = 15;

Value engineSetting(const char* key, const Value& defaultValue) {
    return Configuration::getInstance()->getValue(key, defaultValue);
}

// A size in megabytes; the default (in bytes) for a setting that is not a
// positive number of them.
uint64_t megabytesSetting(const char* key, uint64_t defaultBytes) {
    // The negated comparison also turns away NaN, which a plain "megabytes <= 0.0" would let
    // through to the cast below. The upper bound keeps the product near 1.05e15 bytes at most,
    // well inside uint64_t.
    const double megabytes = engineSetting(key, Value()).asDouble();
    if (!(megabytes > 0.0) || megabytes > 1.0e9) {
        return defaultBytes;
    }
    // A setting of 256 gives 268435456 bytes and 0.5 gives 524288; a fraction of a byte is cut
    // off.
    return static_cast<uint64_t>(megabytes * 1024.0 * 1024.0);
}

// The caller owns the event, which carries the director as its user data so that a listener can
// reach it from the event alone.
EventCustom* createEngineEvent(const char* name, Director* director) {
    auto* event = new EventCustom(name);
    event->setUserData(director);
    return event;
}

// Answers the renderer layer's questions about the frames from the
// director.
class DirectorFrameDriver : public FrameDriver {
public:
    // The pointer is not retained: the director owns this driver through _frameDriver and
    // uninstalls it in its own destructor.
    explicit DirectorFrameDriver(const Director* director) : _director(director) {}

    Renderer* getRenderer() const override { return _director->getRenderer(); }
    float getContentScaleFactor() const override { return _director->getContentScaleFactor(); }
    // Counts frames instead of reading a clock: 120 frames at an interval of 1/60 give 2 seconds,
    // however long they really took. Changing the interval therefore rescales the whole time, not
    // just the frames to come.
    float getAnimationTime() const override {
        return static_cast<float>(_director->getTotalFrames()) * _director->getAnimationInterval();
    }

private:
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

// Only gives the members inert values. The services are built by init(), which getInstance() runs
// once the instance is stored, and _invalid stays true until then.
Director::Director()
    : _shutDownInNextLoop(false),
      _restartDirectorInNextLoop(false),
      _shuttingDown(false),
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
      _animationInterval(0.0f),
      _oldAnimationInterval(0.0f),
      _displayStats(false),
      _frameRate(0.0f),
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
      _invalid(true),
      _smoothedSecondsPerFrame(0.0f) {}

// Reads the settings, resets the frame and scene state, then builds the services. The scheduler,
// action manager, event dispatcher and console are each held by the reference they were created
// with, which the destructor or a setter later gives up; the renderer and the events are owned
// outright and deleted.
bool Director::init() {
    setDefaultValues();

    _notificationNode = nullptr;
    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(kReservedScenes);
    _frameRate = 0.0f;
    _totalFrames = 0;
    _lastUpdate = now();
    _secondsPerFrame = 1.0f;
    _paused = false;
    _shutDownInNextLoop = false;
    _restartDirectorInNextLoop = false;
    _invalid = false;
    _winSizeInPoints = Size::ZERO;
    // Without a view the window size stays zero; setOpenGLView() supplies both later, along with
    // the default framebuffer.
    _openGLView = nullptr;
    _defaultFBO = nullptr;
    _contentScaleFactor = 1.0f;

    _console = new Console();
    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    // Actions step before every other per-frame update.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::kPrioritySystem, false);

    _eventDispatcher = new EventDispatcher();
    _eventAfterDraw = createEngineEvent(EVENT_AFTER_DRAW, this);
    _eventAfterVisit = createEngineEvent(EVENT_AFTER_VISIT, this);
    _eventBeforeUpdate = createEngineEvent(EVENT_BEFORE_UPDATE, this);
    _eventAfterUpdate = createEngineEvent(EVENT_AFTER_UPDATE, this);
    _eventProjectionChanged = createEngineEvent(EVENT_PROJECTION_CHANGED, this);
    _eventResetDirector = createEngineEvent(EVENT_RESET, this);
    // The layers below reach this director's services through their hooks.
    DirectorHooks::install(this);

    // The renderer comes first: it holds the matrix stacks.
    _renderer = new Renderer();
    // Installed only once _renderer is set, because the driver answers getRenderer() with whatever
    // the director holds at that moment.
    _frameDriver = std::make_unique<DirectorFrameDriver>(this);
    FrameDriver::install(_frameDriver.get());
    resetMatrixStack();
    _textureCache = new TextureCache();
    RenderState::initialize();
    registerEngineCaches();
    return true;
}

Director::~Director() {
    // First, so that no layer below reaches this director while it goes.
    DirectorHooks::uninstall();
    // What the director lets go of below goes at once, not into the pool.
    if (_renderer != nullptr) {
        // Done while the renderer still exists and before the nodes and scenes below are released.
        _renderer->discardQueuedCommands();
    }
    releaseStatsLabels();
    if (_runningScene != nullptr) {
        _runningScene->release();
        _runningScene = nullptr;
    }
    if (_notificationNode != nullptr) {
        _notificationNode->release();
        _notificationNode = nullptr;
    }
    // Either may have been replaced by null through its setter.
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
    // These were made with plain new and are not shared by reference count, so they are deleted,
    // not released.
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventBeforeUpdate;
    delete _eventAfterUpdate;
    delete _eventProjectionChanged;
    delete _eventResetDirector;
    destroyTextureCache();
    // The driver hands out _renderer, so it is uninstalled before the renderer is deleted. The
    // texture cache has gone just before, while both were still in place.
    FrameDriver::uninstall(_frameDriver.get());
    delete _renderer;
    _renderer = nullptr;
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }
    if (_console != nullptr) {
        _console->release();
        _console = nullptr;
    }
    Configuration::destroyInstance();
    s_sharedDirector = nullptr;
    clearSceneStack();
}

// Turns the engine settings into members and into static defaults of the texture and image
// classes. It runs first in init(), before there is a renderer or a view, so it may only store
// values here and must not touch either.
void Director::setDefaultValues() {
    const double fps = engineSetting("lark.fps", Value(60)).asDouble();
    // A setting of 60 frames a second gives an interval of about 0.0167 seconds, 30 gives about
    // 0.0333. Both members start equal.
    _oldAnimationInterval = _animationInterval = static_cast<float>(1.0 / fps);

    _displayStats = engineSetting("lark.display_fps", Value(false)).asBool();

    const std::string projection = engineSetting("lark.gl.projection", Value("3d")).asString();
    // The projection is only recorded here, not applied. A text that matches none of the three
    // leaves the constructor's Projection::DEFAULT in place.
    if (projection == "3d") {
        _projection = Projection::_3D;
    } else if (projection == "2d") {
        _projection = Projection::_2D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    }

    const std::string pngFormat =
        engineSetting("lark.texture.pixel_format_for_png", Value("rgba8888")).asString();
    // An unknown name changes nothing, so Texture2D keeps the format it already had. The names
    // "rgba5551" and RGB5A1 mean the same layout: five bits for each colour and one for alpha.
    if (pngFormat == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    } else if (pngFormat == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    } else if (pngFormat == "rgba5551") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);
    }

    Image::setPVRImagesHavePremultipliedAlpha(
        engineSetting("lark.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());

    // Both limits are passed on in bytes. A missing, zero or negative setting falls back to the
    // default instead of meaning "no limit".
    TextureMemory::setLimit(megabytesSetting("lark.texture.memory_limit_mb", TextureMemory::kDefaultLimit));
    TextureMemory::setImageLimit(
        megabytesSetting("lark.texture.image_limit_mb", TextureMemory::kDefaultImageLimit));
}

// ---------------------------------------------------------------------------
// Services

// The frame loop calls through the scheduler, the action manager and the
// event dispatcher every frame: none of them is ever taken away.
void Director::setScheduler(Scheduler* scheduler) {
    if (scheduler == nullptr) {
        log("Director::setScheduler: the scheduler is null; keeping the current one");
        return;
    }
    // Setting the current scheduler again returns here, so the hooks are not told of a replacement
    // that did not happen.
    if (scheduler == _scheduler) {
        return;
    }
    // Before the old scheduler goes: another thread may be posting to it.
    DirectorHooks::schedulerReplaced(scheduler);
    assignRetained(_scheduler, scheduler);
}

void Director::setActionManager(ActionManager* actionManager) {
    if (actionManager == nullptr) {
        log("Director::setActionManager: the action manager is null; keeping the current one");
        return;
    }
    assignRetained(_actionManager, actionManager);
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == nullptr) {
        log("Director::setEventDispatcher: the event dispatcher is null; keeping the current one");
        return;
    }
    assignRetained(_eventDispatcher, dispatcher);
}

// Takes the view and does the set-up that had to wait for one: GPU information, window size, GL
// defaults, the renderer's GL part and the default framebuffer. The director holds a reference to
// the view from here on.
void Director::setOpenGLView(GLViewProtocol* openGLView) {
    if (openGLView == nullptr) {
        log("Director::setOpenGLView: the view is null; keeping the current one");
        return;
    }
    // The same view does not go through the GL set-up twice. When only its design resolution has
    // changed, updateWinSizeFromView() is the call to use.
    if (openGLView == _openGLView) {
        return;
    }
    Configuration::getInstance()->gatherGPUInfo();
    assignRetained(_openGLView, openGLView);
    // Read before the GL set-up below, so that those steps find the new view's size and not the
    // zero from init() or the size of the previous view.
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    _statsLabelsNeedRebuild = true;
    setGLDefaultValues();
    _renderer->initGLView();
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->setEnabled(true);
    }
    // The director keeps its own reference to the framebuffer, given up in the destructor; from
    // now on setClearColor() reaches it too.
    assignRetained(_defaultFBO, experimental::FrameBuffer::getOrCreateDefaultFBO(_openGLView));
}

// Scales the design size, not the view's real frame: 960 x 640 points at a factor of 2 give 1920 x
// 1280.
Size Director::getWinSizeInPixels() const {
    return _winSizeInPoints * _contentScaleFactor;
}

// Asks the view on each call, so nothing here can go stale; with no view set the answer is a zero
// size.
Size Director::getVisibleSize() const {
    return _openGLView != nullptr ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    return _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

// To be called after the view's design resolution changes, since _winSizeInPoints is a stored copy
// that does not follow the view by itself.
void Director::updateWinSizeFromView() {
    if (_openGLView == nullptr) {
        log("Director::updateWinSizeFromView: no GL view is set");
        return;
    }
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    _statsLabelsNeedRebuild = true;
    // Sets the projection already in use once more, after the new size is stored, so that it is
    // worked out again for that size.
    setProjection(_projection);
}

void Director::setContentScaleFactor(float scaleFactor) {
    // The exact comparison is enough here: it only spares the stats labels a rebuild when the very
    // same factor is set again.
    if (scaleFactor != _contentScaleFactor) {
        _contentScaleFactor = scaleFactor;
        _statsLabelsNeedRebuild = true;
    }
}

// Passes the colour to the renderer and to the default framebuffer. Before setOpenGLView() has
// obtained a framebuffer, only the renderer receives it.
void Director::setClearColor(const Color4F& clearColor) {
    _renderer->setClearColor(clearColor);
    if (_defaultFBO != nullptr) {
        _defaultFBO->setClearColor(clearColor);
    }
}

// Takes the old node through exit and cleanup, then the new one through entry. Null only removes
// the old node, and setting the current node again makes it leave and enter once more.
void Director::setNotificationNode(Node* node) {
    // In place before any hook runs: the old node's exit and the new one's
    // entry may set the node again. Retained first: setting the current node
    // again must not free it between its exit and its new entry.
    const ScopedRetain keep(node);
    // This is the reference the director keeps as long as the node is set; the one in "keep" ends
    // with this call.
    if (node != nullptr) {
        node->retain();
    }
    Node* old = _notificationNode;
    _notificationNode = node;
    if (old != nullptr) {
        // The director's reference goes before the hooks run, so this one keeps the old node alive
        // until its cleanup() has returned.
        const ScopedRetain held(old);
        old->release();
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    // An exit hook may have set another node. If replacing A by B makes A's onExit() set C, the
    // nested call has already entered C; back here _notificationNode is C, so B is not entered.
    if (node != nullptr && _notificationNode == node) {
        node->onEnter();
        // Checked again because onEnter() may itself replace the node. The nested call has then
        // already taken this node through its exit, and finishing its entry now would come after
        // that.
        if (_notificationNode == node) {
            node->onEnterTransitionDidFinish();
        }
    }
}

}  // namespace lark
