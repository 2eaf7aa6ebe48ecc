/*
 * Mirrors the progress of one held action, so its end state comes first and its start state last.
 * create passes in a clone, while initWithAction holds what it is given; startWithTarget and stop
 * forward to it, and update feeds it the flipped progress.
 */
#include "lark/actions/ReverseTime.h"

#include "lark/base/Log.h"

namespace lark {

ReverseTime* ReverseTime::create(FiniteTimeAction* action) {
    return createAutoreleased<ReverseTime>(&ReverseTime::initWithAction,
                                           action != nullptr ? action->clone() : nullptr);
}

ReverseTime::~ReverseTime() {
    if (_other != nullptr) {
        _other->release();
    }
}

bool ReverseTime::initWithAction(FiniteTimeAction* action) {
    if (action == nullptr || action == _other) {
        log("ReverseTime::initWithAction error: action is null or action equal to _other");
        return false;
    }
    initWithDuration(action->getDuration());
    // The new action is retained before the old one is released, since the old one may hold the
    // only other reference to it.
    action->retain();
    if (_other != nullptr) {
        _other->release();
    }
    _other = action;
    innerActionsReplaced();
    return true;
}

ReverseTime* ReverseTime::clone() const {
    // create clones _other, so the two never share a running action.
    return _other != nullptr ? create(_other) : nullptr;
}

ActionInterval* ReverseTime::reverse() const {
    if (_other == nullptr) {
        return nullptr;
    }
    auto* forwards = dynamic_cast<ActionInterval*>(_other->clone());
    if (forwards == nullptr) {
        log("ReverseTime::reverse: the reversed action is not an interval action; no reverse");
    }
    return forwards;
}

void ReverseTime::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_other != nullptr) {
        _other->startWithTarget(target);
    }
}

void ReverseTime::stop() {
    if (_other != nullptr) {
        _other->stop();
    }
    ActionInterval::stop();
}

void ReverseTime::update(float t) {
    if (_other != nullptr) {
        // Progress 0.25 reaches the inner action as 0.75.
        updateChild(_other, 1.0f - t);
    }
}

}  // namespace lark
