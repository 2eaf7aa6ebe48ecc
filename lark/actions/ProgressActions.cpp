/*
 * Both actions look up the timer once at start, through timerTarget, and interpolate its
 * percentage linearly in update. They differ in where _from comes from: ProgressTo reads it from
 * the timer at start, ProgressFromTo gets it at init. A target of another type leaves _timer null,
 * which turns each update into a no-op.
 */
#include "lark/actions/ProgressActions.h"

#include "lark/base/Log.h"
#include "lark/scene/ProgressTimer.h"

namespace lark {

namespace {

// The target as a timer (not retained: the action manager keeps the target
// alive while the action runs), or null with a log line.
ProgressTimer* timerTarget(Node* target, const char* actionName) {
    // A null target returns without a log line; only a node of the wrong type is reported.
    if (target == nullptr) {
        return nullptr;
    }
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    if (timer == nullptr) {
        log("%s: the target is not a ProgressTimer; the action changes nothing", actionName);
    }
    return timer;
}

}  // namespace

ProgressTo* ProgressTo::create(float duration, float percent) {
    return createAutoreleased<ProgressTo>(&ProgressTo::initWithDuration, duration, percent);
}

bool ProgressTo::initWithDuration(float duration, float percent) {
    ActionInterval::initWithDuration(duration);
    _to = percent;
    return true;
}

ProgressTo* ProgressTo::clone() const {
    // _from is left out, since the copy reads its own when it starts.
    return create(_duration, _to);
}

ProgressTo* ProgressTo::reverse() const {
    return nullptr;
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Assigned on each start, even to null, so a timer from an earlier run is not carried over to
    // a new target.
    _timer = timerTarget(target, "ProgressTo");
    if (_timer != nullptr) {
        _from = _timer->getPercentage();
    }
}

void ProgressTo::update(float t) {
    // The second test keeps the unretained pointer from being used once it is no longer the
    // action's target.
    if (_timer != nullptr && _target == _timer) {
        // From 20 to 80, t = 0.5 gives 50.
        _timer->setPercentage(_from + (_to - _from) * t);
    }
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    return createAutoreleased<ProgressFromTo>(&ProgressFromTo::initWithDuration, duration, fromPercentage,
                                              toPercentage);
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage) {
    ActionInterval::initWithDuration(duration);
    _from = fromPercentage;
    _to = toPercentage;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const {
    return create(_duration, _from, _to);
}

ProgressFromTo* ProgressFromTo::reverse() const {
    // Possible because both ends are known before the start, unlike in ProgressTo.
    return create(_duration, _to, _from);
}

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _timer = timerTarget(target, "ProgressFromTo");
}

void ProgressFromTo::update(float t) {
    if (_timer != nullptr && _target == _timer) {
        // Works downwards too: from 100 to 0, t = 0.25 gives 75.
        _timer->setPercentage(_from + (_to - _from) * t);
    }
}

}  // namespace lark
