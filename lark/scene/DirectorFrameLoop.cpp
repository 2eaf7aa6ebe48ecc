// Director: the frame loop, the time step and the animation's pace.
#include <algorithm>
#include <utility>

#include "lark/base/EventCustom.h"
#include "lark/base/GLViewProtocol.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/renderer/FrameBuffer.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"

namespace lark {

namespace {

// Four frames per second keep a paused game responsive at little cost.
constexpr float kPausedAnimationInterval = 1.0f / 4;

}  // namespace

void Director::mainLoop() {
    if (_shutDownInNextLoop) {
        _shutDownInNextLoop = false;
        shutDown();
    } else if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartNow();
    } else {
        if (!_invalid) {
            drawScene();
        }
        // A stopped director draws nothing, but script still runs between
        // its frames (life-cycle events, the platform's replies): what it
        // let go goes now, not whenever the frames come back.
        PoolManager::getInstance()->drain();
    }
}

void Director::drawScene() {
    computeDeltaTime();

    if (_openGLView != nullptr) {
        _openGLView->pollEvents();
    }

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
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
        engine->runPendingJobs();
    }

    _renderer->clear();
    experimental::FrameBuffer::clearAllFBOs();

    if (_nextScene != nullptr) {
        switchToNextScene();
    }

    pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);

    if (_runningScene != nullptr) {
        _runningScene->stepPhysicsAndNavigation(_deltaTime);
        _renderer->resetDrawCounters();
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

    _renderer->render();

    if (_eventDispatcher != nullptr) {
        _eventDispatcher->dispatchEvent(_eventAfterDraw);
    }

    popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);

    ++_totalFrames;

    if (_openGLView != nullptr) {
        _openGLView->swapBuffers();
    }

    if (_displayStats) {
        updateSecondsPerFrame();
    }
}

void Director::computeDeltaTime() {
    const Clock::time_point current = now();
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
    return _timeSource ? _timeSource() : Clock::now();
}

void Director::setTimeSource(TimeSource source) {
    _timeSource = std::move(source);
}

void Director::startAnimation() {
    _lastUpdate = now();
    _invalid = false;
    if (_openGLView != nullptr) {
        _openGLView->setAnimationInterval(_animationInterval);
    }
    setNextDeltaTimeZero(true);
}

void Director::stopAnimation() {
    _invalid = true;
}

void Director::setAnimationInterval(float interval) {
    _animationInterval = interval;
    if (!_invalid) {
        // Restarting makes the frame pacer take the interval at once.
        stopAnimation();
        startAnimation();
    }
}

void Director::pause() {
    if (_paused) {
        return;
    }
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
    setNextDeltaTimeZero(true);
}

}  // namespace lark
