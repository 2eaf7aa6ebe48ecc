/*
 * Turns progress into a place on a spline. startWithTarget gives each segment an equal share of
 * progress, update picks the segment and computes the point, and the virtual updatePosition places
 * the node. The By forms run the same update and add the start position only in that last step.
 * _previousPosition links one update to the next: it must hold the place the node was last given,
 * because a difference found later counts as a move made by something else.
 */
#include "lark/actions/CardinalSplineActions.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/scene/Node.h"
#include "lark/scene/PointArray.h"

namespace lark {

namespace {

constexpr float kCatmullRomTension = 0.5f;

ptrdiff_t pointCount(const PointArray* points) {
    return points != nullptr ? points->count() : 0;
}

}  // namespace

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension) {
    return createAutoreleased<CardinalSplineTo>(&CardinalSplineTo::initWithDuration, duration, points,
                                                tension);
}

CardinalSplineTo::~CardinalSplineTo() {
    if (_points != nullptr) {
        _points->release();
    }
}

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension) {
    // One point gives an infinite segment length and no point gives nothing
    // to follow.
    const ptrdiff_t count = pointCount(points);
    if (count < 2) {
        log("CardinalSplineTo: a spline needs at least 2 control points, got %td", count);
        return false;
    }
    ActionInterval::initWithDuration(duration);
    setPoints(points);
    _tension = tension;
    return true;
}

void CardinalSplineTo::setPoints(PointArray* points) {
    if (points == nullptr) {
        log("CardinalSplineTo::setPoints: no point array given");
        return;
    }
    assignRetained(_points, points);
}

// Without points, create is given null, refuses it and the result is null; reverse behaves the
// same way.
CardinalSplineTo* CardinalSplineTo::clone() const {
    return create(_duration, _points != nullptr ? _points->clone() : nullptr, _tension);
}

CardinalSplineTo* CardinalSplineTo::reverse() const {
    return create(_duration, _points != nullptr ? _points->reverse() : nullptr, _tension);
}

void CardinalSplineTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    const ptrdiff_t count = pointCount(_points);
    if (count < 2) {
        log("CardinalSplineTo: the point array holds %td points; the node stays where it is", count);
        _deltaT = 0.0f;
    } else {
        // n points bound n - 1 segments, so 5 points give each segment 0.25 of the progress,
        // whatever its length on screen. The share is worked out once per start.
        _deltaT = 1.0f / static_cast<float>(count - 1);
    }
    if (target != nullptr) {
        // Taken before the first update, so that the distance from here to the curve's first point
        // is not mistaken for an outside move.
        _previousPosition = target->getPosition();
    }
    _accumulatedDiff = Vec2::ZERO;
}

void CardinalSplineTo::update(float t) {
    const ptrdiff_t count = pointCount(_points);
    // _deltaT is still 0 before the action has started, and the division below relies on it being
    // positive. The count is checked again because the shared array may have shrunk since the
    // start.
    if (_target == nullptr || count < 2 || _deltaT <= 0.0f || !std::isfinite(t)) {
        return;
    }
    ptrdiff_t p;
    float lt;
    // At the end p + 1 lies past the last point and clamps to it, so a local time of 1 lands on
    // that point: with 5 points p is 4, and indexes 5 and 6 both read point 4.
    if (t == 1.0f) {
        p = count - 1;
        lt = 1.0f;
    } else {
        // With 5 points, progress 0.6 gives p = 2 and lt = (0.6 - 0.5) / 0.25 = 0.4. Rounding down
        // rather than towards zero also suits an ease that dips below 0: progress -0.1 gives p =
        // -1 and lt = 0.6.
        p = static_cast<ptrdiff_t>(std::floor(t / _deltaT));
        lt = (t - _deltaT * static_cast<float>(p)) / _deltaT;
    }
    Vec2 newPos = cardinalSplineAt(_points->getControlPointAtIndex(p - 1), _points->getControlPointAtIndex(p),
                                   _points->getControlPointAtIndex(p + 1),
                                   _points->getControlPointAtIndex(p + 2), _tension, lt);

    // Keep whatever else moved the node, on this update and every later one;
    // adding it only on the update that sees the move would snap the node
    // back on the next.
    const Vec2 diff = _target->getPosition() - _previousPosition;
    if (diff != Vec2::ZERO) {
        _accumulatedDiff += diff;
    }
    // If the node was last placed at x = 10 and now stands at 15, 5 joins the sum and shifts this
    // and all later positions of the run.
    newPos += _accumulatedDiff;
    updatePosition(newPos);
}

// A script may call it on an action that runs on no node.
void CardinalSplineTo::updatePosition(const Vec2& newPos) {
    if (_target != nullptr) {
        _target->setPosition(newPos);
    }
    _previousPosition = newPos;
}

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension) {
    return createAutoreleased<CardinalSplineBy>(&CardinalSplineBy::initWithDuration, duration, points,
                                                tension);
}

CardinalSplineBy* CardinalSplineBy::clone() const {
    return create(_duration, _points != nullptr ? _points->clone() : nullptr, _tension);
}

// When there are too few points the offsets come back null, which create refuses, so the reverse
// is null too.
CardinalSplineBy* CardinalSplineBy::reverse() const {
    return create(_duration, reversedOffsets(), _tension);
}

PointArray* CardinalSplineBy::reversedOffsets() const {
    const ptrdiff_t count = pointCount(_points);
    if (count < 2) {
        log("CardinalSplineBy::reverse: the point array holds %td points, nothing to reverse", count);
        return nullptr;
    }
    PointArray* reversed = PointArray::create(count);
    if (reversed == nullptr) {
        return nullptr;
    }
    // The steps between consecutive offsets, walked from the last to the
    // first. The walk begins at minus the first offset, so a path whose
    // first offset is not zero still ends where the forward action started.
    Vec2 position = -_points->getControlPointAtIndex(0);
    reversed->addControlPoint(position);
    for (ptrdiff_t i = count - 1; i >= 1; --i) {
        position -= _points->getControlPointAtIndex(i) - _points->getControlPointAtIndex(i - 1);
        reversed->addControlPoint(position);
    }
    return reversed;
}

void CardinalSplineBy::startWithTarget(Node* target) {
    CardinalSplineTo::startWithTarget(target);
    if (target != nullptr) {
        _startPosition = target->getPosition();
    }
}

// The curve yields offsets here, so the start position is added before placing. The sum, not the
// bare offset, is remembered, because update compares it with the node's actual position.
void CardinalSplineBy::updatePosition(const Vec2& newPos) {
    const Vec2 position = newPos + _startPosition;
    if (_target != nullptr) {
        _target->setPosition(position);
    }
    _previousPosition = position;
}

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points) {
    return createAutoreleased<CatmullRomTo>(&CatmullRomTo::initWithDuration, duration, points);
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomTo* CatmullRomTo::clone() const {
    return create(_duration, _points != nullptr ? _points->clone() : nullptr);
}

CatmullRomTo* CatmullRomTo::reverse() const {
    return create(_duration, _points != nullptr ? _points->reverse() : nullptr);
}

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points) {
    return createAutoreleased<CatmullRomBy>(&CatmullRomBy::initWithDuration, duration, points);
}

// Skips no step of the By class, which inherits its init from CardinalSplineTo; the offset
// behaviour comes from its overrides.
bool CatmullRomBy::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomBy* CatmullRomBy::clone() const {
    return create(_duration, _points != nullptr ? _points->clone() : nullptr);
}

CatmullRomBy* CatmullRomBy::reverse() const {
    return create(_duration, reversedOffsets());
}

}  // namespace lark
