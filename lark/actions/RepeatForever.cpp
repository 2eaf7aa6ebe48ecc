/*
 * Wraps one interval action and restarts it each time a pass ends, so the wrapper itself never
 * finishes. setInnerAction keeps the action and startWithTarget starts it; from then on step does
 * all the work and update stays empty. A callback may swap the inner action while it runs, so step
 * compares innerActionsVersion before going on.
 */
#include "lark/actions/RepeatForever.h"

#include <cmath>

#include "lark/base/Log.h"

namespace lark {

RepeatForever* RepeatForever::create(ActionInterval* action) {
    return createAutoreleased<RepeatForever>(&RepeatForever::initWithAction, action);
}

RepeatForever::~RepeatForever() {
    if (_innerAction != nullptr) {
        _innerAction->release();
    }
}

bool RepeatForever::initWithAction(ActionInterval* action) {
    if (action == nullptr) {
        log("RepeatForever::initWithAction error:action is nullptr!");
        return false;
    }
    setInnerAction(action);
    return true;
}

void RepeatForever::setInnerAction(ActionInterval* action) {
    assignRetained(_innerAction, action);
    innerActionsReplaced();
}

RepeatForever* RepeatForever::clone() const {
    return _innerAction != nullptr ? create(_innerAction->clone()) : nullptr;
}

// An inner action with no reverse gives null, which create answers with a log line and null.
RepeatForever* RepeatForever::reverse() const {
    return _innerAction != nullptr ? create(_innerAction->reverse()) : nullptr;
}

bool RepeatForever::isDone() const {
    return false;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_innerAction != nullptr) {
        _innerAction->startWithTarget(target);
    }
}

void RepeatForever::step(float dt) {
    if (_innerAction == nullptr) {
        return;
    }
    // The inner action (a call-function action) may give this action
    // another: it has started again then, and this step goes no further.
    const uint32_t version = innerActionsVersion();
    _innerAction->step(dt);
    if (innerActionsVersion() == version && _innerAction->isDone()) {
        const float duration = _innerAction->getDuration();
        // With a duration of 1 and 2.3 elapsed, over is 1.3 and fmod cuts it to 0.3: the extra
        // whole pass is dropped and its remainder carries over.
        float over = _innerAction->getElapsed() - duration;
        if (over > duration) {
            over = std::fmod(over, duration);
        }
        _innerAction->startWithTarget(_target);
        // The first tick applies progress 0; then the overshoot carries over.
        _innerAction->step(0.0f);
        // The zero step may run a callback too, so the version is checked again.
        if (innerActionsVersion() == version) {
            _innerAction->step(over);
        }
    }
}

void RepeatForever::update(float /*t*/) {}

}  // namespace lark
