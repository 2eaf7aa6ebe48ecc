/*
 * Passes start, stop and progress from an ease on to the inner action, which it holds a reference
 * on from initWithAction() until the destructor. The derived inits run
 * ActionEase::initWithAction() first, so their rate or period is stored only once an inner action
 * has been accepted. During a run each update() here ends in updateInner(), with or without a
 * curve applied on the way.
 */
#include "lark/actions/ActionEase.h"

#include "lark/actions/TweenFunction.h"
#include "lark/base/Log.h"

namespace lark {

ActionEase::~ActionEase() {
    if (_inner != nullptr) {
        _inner->release();
    }
}

bool ActionEase::initWithAction(ActionInterval* inner) {
    if (inner == nullptr) {
        return false;
    }
    if (!initWithDuration(inner->getDuration())) {
        return false;
    }
    assignRetained(_inner, inner);
    innerActionsReplaced();
    return true;
}

ActionEase* ActionEase::clone() const {
    return nullptr;
}

ActionEase* ActionEase::reverse() const {
    return nullptr;
}

void ActionEase::startWithTarget(Node* target) {
    if (target == nullptr || _inner == nullptr) {
        log("ActionEase::startWithTarget error: target or _inner is nullptr!");
        return;
    }
    // Resets the ease's own elapsed time, which alone decides when the run is done.
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    if (_inner != nullptr) {
        _inner->stop();
    }
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    updateInner(t);
}

ActionInterval* ActionEase::getInnerAction() const {
    return _inner;
}

void ActionEase::updateInner(float easedTime) const {
    if (_inner != nullptr) {
        // Calls update() directly, not through updateChild(), so the inner action's progress is
        // not offered to the script side separately.
        _inner->update(easedTime);
    }
}

EaseRateAction* EaseRateAction::create(ActionInterval* inner, float rate) {
    return createAutoreleased<EaseRateAction>(&EaseRateAction::initWithAction, inner, rate);
}

bool EaseRateAction::initWithAction(ActionInterval* inner, float rate) {
    if (!ActionEase::initWithAction(inner)) {
        return false;
    }
    _rate = rate;
    return true;
}

bool EaseElastic::initWithAction(ActionInterval* inner, float period) {
    if (!ActionEase::initWithAction(inner)) {
        return false;
    }
    _period = period;
    return true;
}

EaseBezierAction* EaseBezierAction::create(ActionInterval* inner) {
    return createAutoreleased<EaseBezierAction>(&ActionEase::initWithAction, inner);
}

EaseBezierAction* EaseBezierAction::clone() const {
    if (_inner == nullptr) {
        return nullptr;
    }
    // A plain ActionInterval clones to null, which initWithAction() refuses, so there may be no
    // copy to set the values on.
    EaseBezierAction* copy = create(_inner->clone());
    if (copy != nullptr) {
        copy->setBezierParamer(_p0, _p1, _p2, _p3);
    }
    return copy;
}

EaseBezierAction* EaseBezierAction::reverse() const {
    if (_inner == nullptr) {
        return nullptr;
    }
    EaseBezierAction* reversed = create(_inner->reverse());
    if (reversed != nullptr) {
        reversed->setBezierParamer(_p3, _p2, _p1, _p0);
    }
    return reversed;
}

void EaseBezierAction::update(float t) {
    // With the default values, progress 0.5 gives 3/8 x 1/3 + 3/8 x 2/3 + 1/8 = 0.5. Nothing here
    // clamps the result to the range 0 to 1.
    updateInner(easing::cubicBezierAt(_p0, _p1, _p2, _p3, t));
}

void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

}  // namespace lark
