/*
 * Forwards start, stop and step to a retained inner action and scales only the time step on the
 * way. Creation and later replacement both go through setInnerAction(), so ownership is handled in
 * one place. step() relies on startWithTarget() having set _target.
 */
#include "lark/actions/Speed.h"

#include "lark/actions/ActionInterval.h"
#include "lark/base/Log.h"

namespace lark {

Speed* Speed::create(ActionInterval* action, float speed) {
    return createAutoreleased<Speed>(&Speed::initWithAction, action, speed);
}

Speed::~Speed() {
    if (_innerAction != nullptr) {
        _innerAction->release();
    }
}

bool Speed::initWithAction(ActionInterval* action, float speed) {
    if (action == nullptr) {
        log("Speed::initWithAction error: action is nullptr!");
        return false;
    }
    setInnerAction(action);
    _speed = speed;
    return true;
}

void Speed::setInnerAction(ActionInterval* action) {
    assignRetained(_innerAction, action);
    innerActionsReplaced();
}

Speed* Speed::clone() const {
    if (_innerAction == nullptr) {
        return nullptr;
    }
    return Speed::create(_innerAction->clone(), _speed);
}

Speed* Speed::reverse() const {
    if (_innerAction == nullptr) {
        return nullptr;
    }
    // The speed keeps its sign, since the change of direction comes from the reversed inner
    // action. An inner action that has no reverse, such as TintTo, gives null here, and create()
    // then returns null too.
    return Speed::create(_innerAction->reverse(), _speed);
}

void Speed::startWithTarget(Node* target) {
    if (target == nullptr || _innerAction == nullptr) {
        log("Speed::startWithTarget error: target(%p) or _innerAction(%p) is nullptr!",
            static_cast<void*>(target), static_cast<void*>(_innerAction));
        // Returning before the base call leaves _target as it was, which is what step() checks.
        return;
    }
    Action::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Speed::stop() {
    if (_innerAction != nullptr) {
        _innerAction->stop();
    }
    Action::stop();
}

void Speed::step(float dt) {
    // An inner action set to null, or one never started because the start
    // was refused, must not be stepped: it has no target to change.
    if (_innerAction == nullptr || _target == nullptr) {
        return;
    }
    _innerAction->step(dt * _speed);
}

bool Speed::isDone() const {
    return _innerAction == nullptr || _innerAction->isDone();
}

}  // namespace lark
