// Director: ending, restarting and the reset both go through, with the
// purge and teardown steps of the engine's caches.
#include "lark/base/AsyncTaskPool.h"
#include "lark/base/EventCustom.h"
#include "lark/base/GLViewProtocol.h"
#include "lark/base/Log.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/ios/SystemFontFaceCache.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramStateCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Node.h"
#include "lark/scene/PrimitiveDraw.h"
#include "lark/scene/Scene.h"
#include "lark/scene/TextureCache.h"

namespace lark {

const char* const Director::kLineShaderStep = "line-drawing shader";
const char* const Director::kProgramCacheStep = "program cache";
const char* const Director::kProgramStateCacheStep = "program-state cache";
const char* const Director::kFileUtilsStep = "file utilities";
const char* const Director::kTaskPoolStep = "task pool";
const char* const Director::kGLStateCacheStep = "GL state cache";
const char* const Director::kRenderStateStep = "render states";
const char* const Director::kTextureCacheStep = "texture cache";
const char* const Director::kSystemFontFacesStep = "system-font faces";

void Director::end() {
    _shutDownInNextLoop = true;
}

void Director::restart() {
    _restartDirectorInNextLoop = true;
}

void Director::purgeCachedData() {
    _cachePurgeSteps.run();
}

void Director::registerEngineCaches() {
    // The caches below the director cannot see it, so it registers them.
    _cachePurgeSteps.add(kTextureCacheStep, [this] {
        if (_openGLView != nullptr && _textureCache != nullptr) {
            _textureCache->removeUnusedTextures();
            log("%s\n", _textureCache->getCachedTextureInfo().c_str());
        }
    });
    _cachePurgeSteps.add(kFileUtilsStep, [] { FileUtils::getInstance()->purgeCachedEntries(); });
    _cachePurgeSteps.add(kSystemFontFacesStep, &SystemFontFaceCache::purge);

    _cacheTeardownSteps.add(kLineShaderStep, &primitiveDraw::freeShader);
    _cacheTeardownSteps.add(kProgramCacheStep, &GLProgramCache::destroyInstance);
    _cacheTeardownSteps.add(kProgramStateCacheStep, &GLProgramStateCache::destroyInstance);
    _cacheTeardownSteps.add(kFileUtilsStep, &FileUtils::destroyInstance);
    _cacheTeardownSteps.add(kTaskPoolStep, &AsyncTaskPool::destroyInstance);
    _cacheTeardownSteps.add(kGLStateCacheStep, &GLStateCache::invalidateStateCache);
    _cacheTeardownSteps.add(kRenderStateStep, &RenderState::finalize);
    _cacheTeardownSteps.add(kSystemFontFacesStep, &SystemFontFaceCache::purge);
}

namespace {

// Passes of the teardown's drain: a destructor the drain runs may let go of
// more (parked or autoreleased for the next drain), and so may theirs; a
// chain longer than this is left to the frames or the end that follow.
constexpr int kTeardownDrainPasses = 16;

// Drains until the frame's pool holds nothing more, so that everything the
// stopped scripts let go is gone while the services it may still use exist.
void drainWhatScriptLetGo() {
    PoolManager* pools = PoolManager::getInstance();
    for (int pass = 0; pass < kTeardownDrainPasses; ++pass) {
        if (pools->hasNothingToDrain()) {
            return;
        }
        pools->drain();
    }
    log("Director: objects let go at the reset still let go of more after %d drains; the rest waits",
        kTeardownDrainPasses);
}

}  // namespace

void Director::resetEngineState() {
    // One order for the end and a restart (docs/architecture.md, "The
    // teardown order"): the game's last hooks, its scripts stop, what they
    // let go goes while everything it may use still exists, then the engines
    // that use the scheduler, the director and GL, then the caches.
    stopScenes();
    _scriptStopSteps.run();
    drainWhatScriptLetGo();
    _engineEndSteps.run();

    // The loading thread reads through the file utilities, which the steps
    // destroy: it ends (with the decode in progress) before they run.
    if (_textureCache != nullptr) {
        _textureCache->waitForQuit();
    }
    _cacheTeardownSteps.run();
    destroyTextureCache();
}

void Director::stopScenes() {
    // Never drawn now: what they point into goes below, and must go at once.
    if (_renderer != nullptr) {
        _renderer->discardQueuedCommands();
    }
    if (_runningScene != nullptr) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;

    if (_eventDispatcher != nullptr) {
        _eventDispatcher->dispatchEvent(_eventResetDirector);
    }

    if (_scheduler != nullptr) {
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

    if (Node* node = _notificationNode) {
        // Unset before its hooks run, which may set another.
        _notificationNode = nullptr;
        const ScopedRetain held(node);
        node->release();
        node->onExit();
        node->cleanup();
    }

    clearSceneStack();
    stopAnimation();
    releaseStatsLabels();
    _statsLabelsNeedRebuild = true;
    // What the last hooks drew (a render texture in an exit) is never drawn
    // either, and its hold on deletions must not outlast the hooks: the
    // drain that follows frees what they let go.
    if (_renderer != nullptr) {
        _renderer->discardQueuedCommands();
    }
}

void Director::destroyTextureCache() {
    if (_textureCache != nullptr) {
        _textureCache->waitForQuit();
        _textureCache->release();
        _textureCache = nullptr;
    }
}

void Director::shutDown() {
    _shuttingDown = true;
    resetEngineState();

    if (_openGLView != nullptr) {
        // end() gives up the reference this director held.
        GLViewProtocol* view = _openGLView;
        _openGLView = nullptr;
        view->end();
    }

    // The destructor clears the singleton, so the next getInstance() builds
    // a fresh director.
    release();
}

void Director::restartNow() {
    resetEngineState();

    RenderState::initialize();
    _textureCache = new TextureCache();

    if (_scheduler != nullptr && _actionManager != nullptr) {
        _scheduler->scheduleUpdate(_actionManager, Scheduler::kPrioritySystem, false);
    }

    PoolManager::getInstance()->drain();

    startAnimation();

    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine == nullptr) {
        log("Director::restart: no script engine is installed; the scripts are not restarted");
        return;
    }
    ScriptEventRecord event(kRestartGame, nullptr);
    engine->sendScriptEvent(&event);
}

}  // namespace lark
