#include "lark/shell/ios/DirectorCaller.h"

#include <climits>

#include "lark/base/PoolManager.h"
#include "lark/platform/standin/ApplicationState.h"
#include "lark/platform/standin/DisplayLink.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/scene/Director.h"
#include "lark/shell/GLView.h"
#include "lark/shell/ios/LKEAGLView.h"

namespace lark {

namespace {

DirectorCaller* s_sharedDirectorCaller = nullptr;

void makeViewContextCurrent(Director* director) {
    auto* view = dynamic_cast<GLView*>(director->getOpenGLView());
    if (view != nullptr) {
        auto* surface = static_cast<LKEAGLView*>(view->getEAGLView());
        if (surface != nullptr) {
            standin::EAGLContext::setCurrentContext(surface->getContext());
        }
    }
}

}  // namespace

DirectorCaller* DirectorCaller::getInstance() {
    if (s_sharedDirectorCaller == nullptr) {
        s_sharedDirectorCaller = new DirectorCaller();
    }
    return s_sharedDirectorCaller;
}

void DirectorCaller::destroy() {
    if (s_sharedDirectorCaller != nullptr) {
        DirectorCaller* caller = s_sharedDirectorCaller;
        s_sharedDirectorCaller = nullptr;
        caller->stopMainLoop();
        delete caller;
    }
}

DirectorCaller::DirectorCaller()
    : _interval(1), _isAppActive(standin::ApplicationState::isActive()), _stateObserver(0) {
    _stateObserver = standin::ApplicationState::addObserver([this](bool active) {
        if (active) {
            appDidBecomeActive();
        } else {
            appDidBecomeInactive();
        }
    });
}

DirectorCaller::~DirectorCaller() {
    standin::ApplicationState::removeObserver(_stateObserver);
}

int32_t DirectorCaller::frameIntervalFor(double seconds) {
    const double refreshes = seconds * 60.0;
    // A frame interval of 0 (intervals shorter than one refresh) would never
    // fire; NaN and negative intervals are refused the same way.
    if (!(refreshes >= 1.0)) {
        return 1;
    }
    if (refreshes >= static_cast<double>(INT32_MAX)) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(refreshes);
}

void DirectorCaller::startMainLoop() {
    stopMainLoop();
    _displayLink = std::make_unique<standin::DisplayLink>([this]() { doCaller(); });
    _displayLink->setFrameInterval(_interval);
    _displayLink->addToRunLoop(standin::RunLoop::getMain());
}

void DirectorCaller::stopMainLoop() {
    if (_displayLink != nullptr) {
        _displayLink->invalidate();
        _displayLink.reset();
    }
}

void DirectorCaller::setAnimationInterval(double seconds) {
    stopMainLoop();
    _interval = frameIntervalFor(seconds);
    startMainLoop();
}

void DirectorCaller::endDirector() {
    _endRequested = true;
    Director::getInstance()->end();
}

void DirectorCaller::doCaller() {
    Director* director = Director::getInstance();
    if (!_isAppActive && !_endRequested) {
        // The tick draws nothing while the application is inactive; what
        // script let go meanwhile (life-cycle events, the platform's
        // replies) still goes, with the view's context current for it.
        PoolManager* pools = PoolManager::getInstance();
        if (!pools->hasNothingToDrain()) {
            makeViewContextCurrent(director);
            pools->drain();
        }
        return;
    }
    makeViewContextCurrent(director);
    // May end the director, and with it this caller: nothing of this object
    // is touched afterwards.
    director->mainLoop();
}

}  // namespace lark
