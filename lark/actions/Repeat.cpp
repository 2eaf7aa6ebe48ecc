#include "lark/actions/Repeat.h"

#include <cfloat>
#include <cmath>

#include "lark/actions/ActionInstant.h"

namespace lark {

Repeat* Repeat::create(FiniteTimeAction* action, uint32_t times) {
    return createAutoreleased<Repeat>(&Repeat::initWithAction, action, times);
}

Repeat::~Repeat() {
    if (_innerAction != nullptr) {
        _innerAction->release();
    }
}

bool Repeat::initWithAction(FiniteTimeAction* action, uint32_t times) {
    if (action == nullptr) {
        return false;
    }
    initWithDuration(action->getDuration() * static_cast<float>(times));
    _times = times;
    _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    _total = 0;
    setInnerAction(action);
    return true;
}

void Repeat::setInnerAction(FiniteTimeAction* action) {
    assignRetained(_innerAction, action);
    innerActionsReplaced();
}

Repeat* Repeat::clone() const {
    return _innerAction != nullptr ? create(_innerAction->clone(), _times) : nullptr;
}

Repeat* Repeat::reverse() const {
    return _innerAction != nullptr ? create(_innerAction->reverse(), _times) : nullptr;
}

bool Repeat::isDone() const {
    return _total == _times;
}

void Repeat::startWithTarget(Node* target) {
    _total = 0;
    if (_innerAction != nullptr) {
        _nextTime = _innerAction->getDuration() / _duration;
    }
    ActionInterval::startWithTarget(target);
    if (_innerAction != nullptr) {
        _innerAction->startWithTarget(target);
    }
}

void Repeat::stop() {
    if (_innerAction != nullptr) {
        _innerAction->stop();
    }
    ActionInterval::stop();
}

void Repeat::update(float t) {
    // An inner action taken away by setInnerAction(nullptr) leaves nothing
    // to run.
    if (_innerAction == nullptr) {
        return;
    }
    if (t < _nextTime) {
        updateChild(_innerAction, std::fmod(static_cast<float>(_times) * t, 1.0f));
        return;
    }

    // The inner action (a call-function action) may give this repeat
    // another: it has started again then, and this update goes no further.
    const uint32_t version = innerActionsVersion();
    const float share = _innerAction->getDuration() / _duration;
    while (_total < _times) {
        updateChild(_innerAction, 1.0f);
        if (innerActionsVersion() != version) {
            return;
        }
        ++_total;
        _innerAction->stop();
        _innerAction->startWithTarget(_target);
        _nextTime = share * static_cast<float>(_total + 1);
        if (_nextTime > t) {
            break;
        }
    }
    // The last pass always completes at the end, whatever rounding left.
    if (std::fabs(t - 1.0f) < FLT_EPSILON && _total < _times) {
        updateChild(_innerAction, 1.0f);
        if (innerActionsVersion() != version) {
            return;
        }
        ++_total;
    }
    if (!_actionInstant) {
        if (_total == _times) {
            _innerAction->stop();
        } else {
            // Scaled to the pass, as between boundaries: unscaled, a pass
            // entered by this update would start too far back and jump.
            updateChild(_innerAction, (t - (_nextTime - share)) / share);
        }
    }
}

}  // namespace lark
