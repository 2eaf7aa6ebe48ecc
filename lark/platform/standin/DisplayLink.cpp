/*
 * Counts the refreshes a run loop reports and calls the target once per frame interval. Link and
 * loop know each other by plain pointers, so a link has to leave its loop before it is destroyed.
 */
#include "lark/platform/standin/DisplayLink.h"

#include <utility>

#include "lark/platform/standin/RunLoop.h"

namespace lark {
namespace standin {

DisplayLink::DisplayLink(Target target) : _target(std::move(target)) {}

DisplayLink::~DisplayLink() {
    invalidate();
}

void DisplayLink::setFrameInterval(int32_t interval) {
    _frameInterval = interval < 1 ? 1 : interval;
}

void DisplayLink::addToRunLoop(RunLoop* runLoop) {
    if (runLoop == nullptr || runLoop == _runLoop) {
        return;
    }
    invalidate();
    _runLoop = runLoop;
    _refreshesSinceFire = 0;
    runLoop->addDisplayLink(this);
}

void DisplayLink::invalidate() {
    if (_runLoop != nullptr) {
        RunLoop* runLoop = _runLoop;
        // Cleared before the loop is told, so a nested invalidate() finds nothing to do.
        _runLoop = nullptr;
        runLoop->removeDisplayLink(this);
    }
}

void DisplayLink::refresh() {
    // With an interval of 3 the count goes 1, 2, 3, and the third refresh fires.
    if (++_refreshesSinceFire < _frameInterval) {
        return;
    }
    _refreshesSinceFire = 0;
    if (_target) {
        // A copy: the target may destroy this link and with it _target.
        Target target = _target;
        target();
    }
}

}  // namespace standin
}  // namespace lark
