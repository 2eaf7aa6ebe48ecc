/*
 * Changes a node's two skew angles from those read at start, writing start plus delta times t on
 * each update. SkewTo derives each delta from its destination; SkewBy runs the same start and then
 * puts its own amounts in place of those deltas, so update is shared.
 */
#include "lark/actions/SkewActions.h"

#include <cmath>

#include "lark/scene/Node.h"

namespace lark {

namespace {

// Brings the start into (-period, period) and the delta into [-180, 180].
void shortestSkew(float current, float period, float end, float* start, float* delta) {
    *start = current > 0.0f ? std::fmod(current, period) : std::fmod(current, -period);
    *delta = end - *start;
    if (*delta > 180.0f) {
        *delta -= 360.0f;
    }
    if (*delta < -180.0f) {
        *delta += 360.0f;
    }
}

}  // namespace

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    return createAutoreleased<SkewTo>(&SkewTo::initWithDuration, duration, skewX, skewY);
}

bool SkewTo::initWithDuration(float duration, float skewX, float skewY) {
    ActionInterval::initWithDuration(duration);
    _endSkewX = skewX;
    _endSkewY = skewY;
    return true;
}

SkewTo* SkewTo::clone() const {
    return create(_duration, _endSkewX, _endSkewY);
}

SkewTo* SkewTo::reverse() const {
    return nullptr;
}

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // x is reduced by 180 and y by 360: a skew of 200 starts x at 20 but leaves y at 200. Toward
    // 30 the deltas are 10 and -170.
    shortestSkew(target->getSkewX(), 180.0f, _endSkewX, &_startSkewX, &_deltaX);
    shortestSkew(target->getSkewY(), 360.0f, _endSkewY, &_startSkewY, &_deltaY);
}

void SkewTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    _target->setSkewX(_startSkewX + _deltaX * t);
    _target->setSkewY(_startSkewY + _deltaY * t);
}

SkewBy* SkewBy::create(float duration, float deltaSkewX, float deltaSkewY) {
    return createAutoreleased<SkewBy>(&SkewBy::initWithDuration, duration, deltaSkewX, deltaSkewY);
}

bool SkewBy::initWithDuration(float duration, float deltaSkewX, float deltaSkewY) {
    SkewTo::initWithDuration(duration, deltaSkewX, deltaSkewY);
    // The amounts are kept apart from _endSkewX and _endSkewY, which startWithTarget overwrites,
    // so clone and reverse can still read them.
    _skewX = deltaSkewX;
    _skewY = deltaSkewY;
    return true;
}

SkewBy* SkewBy::clone() const {
    return create(_duration, _skewX, _skewY);
}

SkewBy* SkewBy::reverse() const {
    return create(_duration, -_skewX, -_skewY);
}

void SkewBy::startWithTarget(Node* target) {
    SkewTo::startWithTarget(target);
    // The amount is taken whole: 200 from a start of 20 ends at 220.
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

}  // namespace lark
