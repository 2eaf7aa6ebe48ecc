// The process-wide owner of the engine's per-frame machinery.
//
// The director owns the scheduler, the action manager, the event
// dispatcher, the renderer and the stack of scenes, and holds the GL view.
// The platform's frame pacer calls mainLoop once per display interval: one
// call either shuts the director down, restarts it, or draws one frame and
// drains the autorelease pool. Scene switches requested during a frame take
// effect at the start of the next drawn frame. Engine-wide notifications
// ("director_before_update" and the others) are custom events created once
// and dispatched every frame.
//
// The matrix operations work on the renderer's matrix stacks, and the
// director answers the renderer layer's questions about the frames (see
// FrameDriver) for as long as it lives. The caches of the engine register
// purge and teardown steps here, which purgeCachedData and the reset run in
// their fixed order.
//
// The definitions are spread by concern: Director.cpp (singleton, set-up,
// services), DirectorFrameLoop.cpp, DirectorScenes.cpp,
// DirectorProjection.cpp (projection and matrix stacks),
// DirectorStatistics.cpp, DirectorLifecycle.cpp (teardown, restart) and
// DirectorCoordinates.cpp. Main thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/TeardownSteps.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class FrameDriver;
class GLViewProtocol;
class MatrixStack;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

namespace experimental {
class FrameBuffer;
}

class Director : public Ref {
public:
    static const char* const EVENT_PROJECTION_CHANGED;
    static const char* const EVENT_AFTER_DRAW;
    static const char* const EVENT_AFTER_VISIT;
    static const char* const EVENT_BEFORE_UPDATE;
    static const char* const EVENT_AFTER_UPDATE;
    static const char* const EVENT_RESET;

    // Names of the cache steps the director registers for the layers below
    // it; a later cache takes its place relative to them.
    static const char* const kLineShaderStep;
    static const char* const kProgramCacheStep;
    static const char* const kProgramStateCacheStep;
    static const char* const kFileUtilsStep;
    static const char* const kTaskPoolStep;
    static const char* const kGLStateCacheStep;
    static const char* const kRenderStateStep;
    // Lets go of the system fonts' faces that text renders keep.
    static const char* const kSystemFontFacesStep;
    // Drops the textures only the texture cache holds; a cache whose
    // entries hold textures (sprite frames) purges before it.
    static const char* const kTextureCacheStep;

    enum class Projection : int32_t {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    // The first argument of the typed stack operations; other values are
    // ignored (getMatrix reads the model-view stack for them).
    enum class MatrixStackType : int32_t {
        MATRIX_STACK_MODELVIEW = 0,
        MATRIX_STACK_PROJECTION = 1,
        MATRIX_STACK_TEXTURE = 2,
    };

    using Clock = std::chrono::steady_clock;
    // Where frame times come from; the steady clock unless replaced.
    using TimeSource = std::function<Clock::time_point()>;

    // The first call builds the director and runs init().
    static Director* getInstance();

    ~Director() override;

    bool init();
    // Applies the engine settings (frame rate, statistics, projection,
    // texture defaults).
    void setDefaultValues();

    // Scenes.
    Scene* getRunningScene() const { return _runningScene; }
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    void popToRootScene();
    // Level 1 is the bottom scene; level 0 ends the director.
    void popToSceneStackLevel(int32_t level);
    void replaceScene(Scene* scene);
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }

    // Node drawn above every scene; it enters when set and exits when
    // replaced.
    Node* getNotificationNode() const { return _notificationNode; }
    void setNotificationNode(Node* node);

    // Frame loop.
    void mainLoop();
    void drawScene();
    // Hands the animation interval to the GL view, which retimes the frame
    // pacer.
    void startAnimation();
    void stopAnimation();
    void setAnimationInterval(float interval);
    float getAnimationInterval() const { return _animationInterval; }
    // Slows drawing to 4 frames per second and stops scheduler updates.
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    bool isValid() const { return !_invalid; }
    float getDeltaTime() const { return _deltaTime; }
    uint32_t getTotalFrames() const { return _totalFrames; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    // Replaces the clock that frame times are measured with (null: the
    // steady clock), for hosts and tests that pace time themselves.
    void setTimeSource(TimeSource source);
    // The time source's current reading: a monotonic clock that widgets
    // measure gestures with, so a test that paces time paces them too.
    Clock::time_point now() const;

    // Life cycle: end and restart take effect at the next mainLoop.
    void end();
    void restart();
    // True from the moment an end takes effect: listeners of the reset
    // ("director_reset"), which a restart dispatches too, learn from it
    // that this director is going away.
    bool isShuttingDown() const { return _shuttingDown; }
    // Runs the cache purge steps.
    void purgeCachedData();
    // What purgeCachedData runs, and what the reset before a shut-down or a
    // restart runs to destroy the caches; both in order.
    TeardownSteps& getCachePurgeSteps() { return _cachePurgeSteps; }
    TeardownSteps& getCacheTeardownSteps() { return _cacheTeardownSteps; }
    // The teardown order of a reset (docs/architecture.md): the scenes exit
    // (the game's last hooks run), the script stop steps run (the host that
    // runs the game stops its scripts), what script let go is drained while
    // every service still exists, the engine end steps run (the engines that
    // use the scheduler, the director and GL: audio engines and their
    // players, network clients, updaters, downloaders), and only then the
    // cache teardown steps. Each registers on first use, by name.
    TeardownSteps& getScriptStopSteps() { return _scriptStopSteps; }
    TeardownSteps& getEngineEndSteps() { return _engineEndSteps; }

    // Services.
    Scheduler* getScheduler() const { return _scheduler; }
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const { return _actionManager; }
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    Renderer* getRenderer() const { return _renderer; }
    // Made by init and again by a restart; null only after a reset has
    // released it.
    TextureCache* getTextureCache() const { return _textureCache; }

    // The GL view; a null view is refused.
    GLViewProtocol* getOpenGLView() const { return _openGLView; }
    void setOpenGLView(GLViewProtocol* openGLView);

    // Window and scale.
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    // Takes the view's design size as the window size again and recomputes
    // the projection; the view calls it when its design resolution changes.
    void updateWinSizeFromView();
    void setContentScaleFactor(float scaleFactor);
    void setClearColor(const Color4F& clearColor);

    // Statistics: three lines in the lower-left corner of the visible area
    // (frame rate and processing time, draw calls, vertices), drawn above
    // everything else while the flag is on (see DirectorStatsLabelFactory
    // for where the labels come from).
    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    // The labels, in the order the lines stand from the bottom; null until
    // the first drawStats after a rebuild request.
    Node* getFPSLabel() const { return _FPSLabel; }
    Node* getDrawnBatchesLabel() const { return _drawnBatchesLabel; }
    Node* getDrawnVerticesLabel() const { return _drawnVerticesLabel; }

    // The debug console (never null between init and destruction).
    Console* getConsole() const { return _console; }

    // Projection and GL defaults.
    Projection getProjection() const { return _projection; }
    void setProjection(Projection projection);
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    void setViewport();
    // Distance of the eye from the plane z = 0 in the 3D projection.
    float getZEye() const;

    // Typed matrix stacks.
    void pushMatrix(MatrixStackType type);
    void popMatrix(MatrixStackType type);
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& matrix);
    void multiplyMatrix(MatrixStackType type, const Mat4& matrix);
    const Mat4& getMatrix(MatrixStackType type) const;
    void resetMatrixStack();

    // Projection stacks by index; a missing index is refused with a log line
    // (getProjectionMatrix then answers the identity).
    void initProjectionMatrixStack(std::size_t stackCount);
    std::size_t getProjectionMatrixStackSize() const;
    void pushProjectionMatrix(std::size_t index);
    void popProjectionMatrix(std::size_t index);
    void loadProjectionIdentityMatrix(std::size_t index);
    void loadProjectionMatrix(const Mat4& matrix, std::size_t index);
    void multiplyProjectionMatrix(const Mat4& matrix, std::size_t index);
    const Mat4& getProjectionMatrix(std::size_t index) const;

    // Touch coordinates (origin top left, y down) to scene coordinates
    // (origin bottom left, y up) and back. Without a GL view there is no
    // design space to convert in: the point is returned as it is.
    Vec2 convertToGL(const Vec2& point) const;
    Vec2 convertToUI(const Vec2& point) const;

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

private:
    Director();

    void registerEngineCaches();
    void computeDeltaTime();
    void switchToNextScene();
    // Remove the top scene / every scene of the stack, releasing them.
    void popSceneStack();
    void clearSceneStack();
    void shutDown();
    void restartNow();
    void resetEngineState();
    // The first stage of a reset: scenes, schedules, actions and listeners.
    void stopScenes();
    // Ends the texture cache's loading thread and releases the cache.
    void destroyTextureCache();
    void updateSecondsPerFrame();
    void drawStats();
    void buildStatsLabels();
    void releaseStatsLabels();
    MatrixStack* stackOfType(MatrixStackType type);
    MatrixStack* projectionStackAt(std::size_t index, const char* operation);

    bool _shutDownInNextLoop;
    bool _restartDirectorInNextLoop;
    bool _shuttingDown;

    Scheduler* _scheduler;
    ActionManager* _actionManager;
    EventDispatcher* _eventDispatcher;

    EventCustom* _eventProjectionChanged;
    EventCustom* _eventAfterDraw;
    EventCustom* _eventAfterVisit;
    EventCustom* _eventBeforeUpdate;
    EventCustom* _eventAfterUpdate;
    EventCustom* _eventResetDirector;

    float _deltaTime;

    GLViewProtocol* _openGLView;

    float _animationInterval;
    float _oldAnimationInterval;

    bool _displayStats;
    float _frameRate;

    bool _paused;
    uint32_t _totalFrames;
    float _secondsPerFrame;

    Scene* _runningScene;
    // Not retained by this field: the scene stack holds it.
    Scene* _nextScene;
    bool _sendCleanupToScene;
    // Bottom first; each scene retained.
    std::vector<Scene*> _scenesStack;

    Clock::time_point _lastUpdate;
    bool _nextDeltaTimeZero;

    Projection _projection;
    Size _winSizeInPoints;
    float _contentScaleFactor;

    Node* _notificationNode;

    // Created by init and deleted by the destructor, so never null in
    // between.
    Renderer* _renderer;
    TextureCache* _textureCache = nullptr;
    experimental::FrameBuffer* _defaultFBO;

    bool _invalid;

    // What the renderer layer asks of the frames this director drives;
    // installed for the director's life.
    std::unique_ptr<FrameDriver> _frameDriver;
    TeardownSteps _cachePurgeSteps;
    TeardownSteps _cacheTeardownSteps;
    TeardownSteps _scriptStopSteps;
    TeardownSteps _engineEndSteps;

    TimeSource _timeSource;
    // Smoothed processing time of a frame, kept between frames.
    float _smoothedSecondsPerFrame;

    Console* _console = nullptr;

    // The statistics display: its labels (each retained), whether they are
    // to be made again, the frame time gathered since the frame-rate text
    // last changed, the low-pass filtered time step and the counts shown.
    Node* _FPSLabel = nullptr;
    Node* _drawnBatchesLabel = nullptr;
    Node* _drawnVerticesLabel = nullptr;
    bool _statsLabelsNeedRebuild = true;
    bool _statsFactoryMissingLogged = false;
    float _accumDt = 0.0f;
    float _smoothedDeltaTime = 0.016f;
    uint64_t _prevCalls = 0;
    uint64_t _prevVerts = 0;
};

}  // namespace lark
