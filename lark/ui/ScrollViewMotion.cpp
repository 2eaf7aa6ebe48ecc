// lark::ui::ScrollView: how the inner container moves. The out-of-boundary
// measure every step relies on, dragging with edge resistance or clamping,
// the velocity of the last drag steps, the inertial scroll after a
// release, the per-frame auto-scroll with quintic easing and its braking
// beyond an edge, and the bounce back.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "lark/base/Touch.h"
#include "lark/ui/ScrollView.h"
#include "lark/ui/ScrollViewBar.h"

namespace lark {
namespace ui {

namespace {

// Velocity comes from these last steps alone, so the early part of a long drag does not affect the
// fling.
constexpr std::size_t kDragStepsKept = 5;
// An inertial scroll travels this times the release velocity, in points.
constexpr float kInertiaMovementFactor = 0.7f;
constexpr float kBounceBackDuration = 1.0f;
// Beyond an edge only this share of the remaining way is travelled, and
// the remaining time runs 1 / factor times faster.
constexpr float kBrakingFactor = 0.05f;
// Dragging beyond an edge with bounce on goes at this share of the finger.
constexpr float kOutOfBoundaryDragResistance = 0.5f;
constexpr float kZeroTolerance = 0.0001f;

// Compares each axis with a tolerance, so that rounding residue left at an edge does not count as
// being outside and start a bounce.
bool isScrollVectorZero(const Vec2& vector) {
    return std::fabs(vector.x) <= kZeroTolerance && std::fabs(vector.y) <= kZeroTolerance;
}

// Quintic ease-out.
float easeScrollProgress(float t) {
    // u runs from -1 to 0, so the result runs from 0 to 1, fast at first: t = 0.5 already gives 1
    // - 0.03125 = 0.96875.
    const float u = t - 1.0f;
    return u * u * u * u * u + 1.0f;
}

}  // namespace

// Drops the axis the view does not scroll along. NONE is not blocked here: it passes the vector
// whole, as BOTH does.
Vec2 ScrollView::flattenToDirection(const Vec2& vector) const {
    switch (_direction) {
        case Direction::VERTICAL:
            return Vec2(0.0f, vector.y);
        case Direction::HORIZONTAL:
            return Vec2(vector.x, 0.0f);
        case Direction::NONE:
        case Direction::BOTH:
            break;
    }
    return vector;
}

// The result is the way back, not the overshoot: with the view's top at 400 and the content's top
// at 380, y is +20. The cached value is used until _outOfBoundaryAmountDirty is set, so code that
// moves or resizes the content or the view must set it.
Vec2 ScrollView::outOfBoundaryAmount(const Vec2& addition) {
    const bool zeroAddition = addition == Vec2::ZERO;
    if (zeroAddition && !_outOfBoundaryAmountDirty) {
        return _outOfBoundaryAmount;
    }
    Vec2 amount = Vec2::ZERO;
    const float left = _innerContainer->getLeftBoundary() + addition.x;
    const float right = _innerContainer->getRightBoundary() + addition.x;
    const float top = _innerContainer->getTopBoundary() + addition.y;
    const float bottom = _innerContainer->getBottomBoundary() + addition.y;
    // At most one edge per axis can be open while the content is at least as large as the view,
    // which is why the second test is an else.
    if (left > _leftBoundary) {
        amount.x = _leftBoundary - left;
    } else if (right < _rightBoundary) {
        amount.x = _rightBoundary - right;
    }
    if (top < _topBoundary) {
        amount.y = _topBoundary - top;
    } else if (bottom > _bottomBoundary) {
        amount.y = _bottomBoundary - bottom;
    }
    // Only the measure of the present place may be cached; one for a planned move would be wrong
    // for the next caller.
    if (zeroAddition) {
        _outOfBoundaryAmount = amount;
        _outOfBoundaryAmountDirty = false;
    }
    return amount;
}

// The signs follow from the correction: content whose top hangs below the view's top must rise, so
// an open top edge has a positive y.
bool ScrollView::isOutOfBoundaryAt(MoveDirection edge) {
    const Vec2 amount = outOfBoundaryAmount(Vec2::ZERO);
    switch (edge) {
        case MoveDirection::TOP:
            return amount.y > 0.0f;
        case MoveDirection::BOTTOM:
            return amount.y < 0.0f;
        case MoveDirection::LEFT:
            return amount.x < 0.0f;
        case MoveDirection::RIGHT:
            return amount.x > 0.0f;
    }
    return false;
}

void ScrollView::moveContentBy(const Vec2& delta, bool canStartBounceBack) {
    const Vec2 step = flattenToDirection(delta);
    // The position must change first: the bars and the bounce below both measure the content at
    // its new place.
    setInnerContainerPosition(getInnerContainerPosition() + step);
    notifyBarsScrolled(outOfBoundaryAmount(Vec2::ZERO));
    if (_bounceEnabled && canStartBounceBack) {
        startBounceBack();
    }
}

void ScrollView::jumpContentTo(const Vec2& destination) {
    // Must precede the move. A running auto-scroll would otherwise pull the content back on its
    // next step, and clearing the flag afterwards would cancel a bounce started by the move.
    _autoScrolling = false;
    moveContentBy(destination - getInnerContainerPosition(), true);
}

// With bounce on, resistance is judged per axis before the move, so the step that crosses an edge
// still counts in full and the next one is halved.
void ScrollView::dragContentBy(const Vec2& delta) {
    Vec2 move = delta;
    if (_bounceEnabled) {
        const Vec2 outside = outOfBoundaryAmount(Vec2::ZERO);
        if (outside.x != 0.0f) {
            move.x *= kOutOfBoundaryDragResistance;
        }
        if (outside.y != 0.0f) {
            move.y *= kOutOfBoundaryDragResistance;
        }
    } else {
        // Shortens the step to end on the edge: content top at 410, view top at 400 and a drag of
        // -30 give a correction of +20 and a move of -10.
        move += outOfBoundaryAmount(move);
    }
    // The edges are tested before the move because the tests add it to the present boundaries;
    // afterwards it would count twice. Moving up brings the content's bottom to the view's bottom,
    // so positive y tests the bottom. With bounce on, further outward steps beyond an edge report
    // it again.
    bool bottomReached = false;
    bool topReached = false;
    bool leftReached = false;
    bool rightReached = false;
    if (move.y > 0.0f) {
        bottomReached = _innerContainer->getBottomBoundary() + move.y >= _bottomBoundary;
    } else if (move.y < 0.0f) {
        topReached = _innerContainer->getTopBoundary() + move.y <= _topBoundary;
    }
    if (move.x < 0.0f) {
        rightReached = _innerContainer->getRightBoundary() + move.x <= _rightBoundary;
    } else if (move.x > 0.0f) {
        leftReached = _innerContainer->getLeftBoundary() + move.x >= _leftBoundary;
    }
    // No bounce may start while the finger still holds the content; handleRelease starts it.
    moveContentBy(move, false);
    if (move != Vec2::ZERO) {
        notifyEvent(EventType::SCROLLING);
    }
    if (bottomReached) {
        notifyEdgeEvent(MoveDirection::BOTTOM, false);
    }
    if (topReached) {
        notifyEdgeEvent(MoveDirection::TOP, false);
    }
    if (leftReached) {
        notifyEdgeEvent(MoveDirection::LEFT, false);
    }
    if (rightReached) {
        notifyEdgeEvent(MoveDirection::RIGHT, false);
    }
}

// Both points must hit the view, otherwise there is no delta to trust and the caller skips the
// step. The outputs are written only on success.
bool ScrollView::touchPointsInView(Touch* touch, Vec2* current, Vec2* previous) {
    Camera* camera = getHitCamera();
    if (camera == nullptr) {
        return false;
    }
    Vec3 currentPoint;
    Vec3 previousPoint;
    if (!hitTest(touch->getLocation(), camera, &currentPoint) ||
        !hitTest(touch->getPreviousLocation(), camera, &previousPoint)) {
        return false;
    }
    *current = Vec2(currentPoint.x, currentPoint.y);
    *previous = Vec2(previousPoint.x, previousPoint.y);
    return true;
}

// Catches content that is still gliding. The history is emptied and the clock restarted, so the
// first step is timed from the press and nothing of an earlier drag enters the velocity.
void ScrollView::handlePress(Touch* /*touch*/) {
    _pressed = true;
    _autoScrolling = false;
    _touchMovePreviousTimestamp = nowInMilliseconds();
    _touchMoveDisplacements.clear();
    _touchMoveTimeDeltas.clear();
    forEachBar([](ScrollViewBar* bar) { bar->beginTouchHold(); });
}

void ScrollView::handleMove(Touch* touch) {
    Vec2 current;
    Vec2 previous;
    if (touchPointsInView(touch, &current, &previous)) {
        const Vec2 delta = current - previous;
        dragContentBy(delta);
        // Records the finger's own travel, not the halved or clamped move, so resistance at an
        // edge does not lower the release velocity.
        recordTouchMove(delta);
    }
}

// The two lists run in parallel, oldest first, and must be trimmed and extended together. Times
// are stored in seconds, which makes the velocity points per second.
void ScrollView::recordTouchMove(const Vec2& delta) {
    while (_touchMoveDisplacements.size() >= kDragStepsKept) {
        _touchMoveDisplacements.erase(_touchMoveDisplacements.begin());
        _touchMoveTimeDeltas.erase(_touchMoveTimeDeltas.begin());
    }
    _touchMoveDisplacements.push_back(delta);
    const int64_t now = nowInMilliseconds();
    _touchMoveTimeDeltas.push_back(static_cast<float>(now - _touchMovePreviousTimestamp) / 1000.0f);
    _touchMovePreviousTimestamp = now;
}

// Total travel over total time: 40 points in five steps of 16 ms give 40 / 0.08 = 500 points per
// second. Steps that together take as long as the threshold or longer count as a slow drag and
// give no fling.
Vec2 ScrollView::touchMoveVelocity() const {
    const float totalTime = std::accumulate(_touchMoveTimeDeltas.begin(), _touchMoveTimeDeltas.end(), 0.0f);
    // Also no velocity from a time that is not positive.
    if (!(totalTime > 0.0f) || totalTime >= _touchTotalTimeThreshold) {
        return Vec2::ZERO;
    }
    const Vec2 totalMove =
        std::accumulate(_touchMoveDisplacements.begin(), _touchMoveDisplacements.end(), Vec2::ZERO);
    return totalMove / totalTime;
}

void ScrollView::handleRelease(Touch* touch) {
    Vec2 current;
    Vec2 previous;
    if (touchPointsInView(touch, &current, &previous)) {
        // This last step also carries the time since the previous move, so a finger that rests
        // before lifting can push the total past the threshold and end without a fling.
        recordTouchMove(current - previous);
    }
    _pressed = false;
    // Returning from beyond an edge takes precedence; inertia starts only when no bounce did. A
    // velocity of 500 then travels 350 points.
    if (!startBounceBack() && _inertiaScrollEnabled) {
        const Vec2 velocity = touchMoveVelocity();
        if (velocity != Vec2::ZERO) {
            startDeceleratingScroll(velocity * kInertiaMovementFactor, velocity);
        }
    }
    forEachBar([](ScrollViewBar* bar) { bar->endTouchHold(); });
}

bool ScrollView::startBounceBack() {
    if (!_bounceEnabled) {
        return false;
    }
    const Vec2 back = outOfBoundaryAmount(Vec2::ZERO);
    if (isScrollVectorZero(back)) {
        return false;
    }
    // The correction itself is the distance to scroll, so the content ends exactly on the edge.
    beginAutoScroll(back, kBounceBackDuration, true);
    return true;
}

// The duration is the fourth root of speed / 5, so it grows far more slowly than the speed: 80
// points per second last 2 seconds, and 16 times that speed only doubles the time.
void ScrollView::startDeceleratingScroll(const Vec2& delta, const Vec2& initialVelocity) {
    const float speed = initialVelocity.length();
    beginAutoScroll(delta, std::sqrt(std::sqrt(speed / 5.0f)), true);
}

void ScrollView::autoScrollTo(const Vec2& destination, float time, bool attenuated) {
    beginAutoScroll(destination - getInnerContainerPosition(), time, attenuated);
}

// The single entry to every auto-scroll, including bounces and inertia. It replaces a running one,
// and the target is kept relative to the present position.
void ScrollView::beginAutoScroll(const Vec2& delta, float time, bool attenuated) {
    const Vec2 d = flattenToDirection(delta);
    _autoScrolling = true;
    _autoScrollTargetDelta = d;
    _autoScrollAttenuate = attenuated;
    _autoScrollStartPosition = getInnerContainerPosition();
    _autoScrollTotalTime = time;
    _autoScrollAccumulatedTime = 0.0f;
    _autoScrollBraking = false;
    _autoScrollBrakingStartPosition = Vec2::ZERO;
    const Vec2 current = outOfBoundaryAmount(Vec2::ZERO);
    if (!isScrollVectorZero(current)) {
        // Marks the content as already outside, so the first step does not take it for having just
        // left the view and brake a scroll that leads back in.
        _autoScrollCurrentlyOutOfBoundary = true;
        const Vec2 after = outOfBoundaryAmount(d);
        // A positive product means the scroll would end beyond the same edge it starts from. A
        // bounce back ends with no correction left, so it runs unbraked.
        if (current.x * after.x > 0.0f || current.y * after.y > 0.0f) {
            // Braking measures the way from where it began: here. From
            // (0, 0) the first step would leap to 5 % of the position.
            _autoScrollBraking = true;
            _autoScrollBrakingStartPosition = _autoScrollStartPosition;
        }
    }
}

// Leaves the content where it is and sends no end event.
void ScrollView::stopAutoScroll() {
    _autoScrolling = false;
    _autoScrollAttenuate = true;
    _autoScrollTotalTime = 0.0f;
    _autoScrollAccumulatedTime = 0.0f;
}

// Changes state and is meant to run once per step, before the move. Once begun, braking lasts
// until the next beginAutoScroll. A scroll that started outside is free until it has been inside;
// leaving the view after that brakes it.
bool ScrollView::needsAutoScrollBrake() {
    if (_autoScrollBraking) {
        return true;
    }
    if (isScrollVectorZero(outOfBoundaryAmount(Vec2::ZERO))) {
        _autoScrollCurrentlyOutOfBoundary = false;
        return false;
    }
    if (_autoScrollCurrentlyOutOfBoundary) {
        return false;
    }
    // The content has just left the view.
    _autoScrollCurrentlyOutOfBoundary = true;
    _autoScrollBraking = true;
    _autoScrollBrakingStartPosition = getInnerContainerPosition();
    return true;
}

// An eased scroll comes this close to 1 slightly early, at about 96 % of its time. An override
// returning more ends scrolls sooner.
float ScrollView::autoScrollStopEpsilon() const {
    return std::numeric_limits<float>::epsilon();
}

void ScrollView::stepAutoScroll(float dt) {
    const float brakingFactor = needsAutoScrollBrake() ? kBrakingFactor : 1.0f;
    // Braked time runs 20 times faster: a step of 0.016 seconds counts as 0.32.
    _autoScrollAccumulatedTime += dt * (1.0f / brakingFactor);
    // A total time that is not positive (0 would divide 0 by 0 on a zero
    // step, a negative one run the scroll backwards) completes at once.
    float progress = 1.0f;
    if (_autoScrollTotalTime > 0.0f) {
        progress = std::min(_autoScrollAccumulatedTime / _autoScrollTotalTime, 1.0f);
    }
    if (_autoScrollAttenuate) {
        progress = easeScrollProgress(progress);
    }
    bool reached = std::fabs(progress - 1.0f) <= autoScrollStopEpsilon();
    // On the last step the target is used directly, so no remainder of the easing is left over.
    Vec2 next = reached ? _autoScrollStartPosition + _autoScrollTargetDelta
                        : _autoScrollStartPosition + _autoScrollTargetDelta * progress;
    if (_bounceEnabled) {
        // Braking from 10 towards 110 gives 10 + 100 x 0.05 = 15. Unbraked the factor is 1 and the
        // braking start cancels out.
        next = _autoScrollBrakingStartPosition + (next - _autoScrollBrakingStartPosition) * brakingFactor;
    } else {
        // Without bounce the content may not leave the view: the step is pulled back to the edge
        // and the scroll ends there, whatever time is left.
        const Vec2 back = outOfBoundaryAmount(next - getInnerContainerPosition());
        if (!isScrollVectorZero(back)) {
            next += back;
            reached = true;
        }
    }
    if (reached) {
        // Must come before the move below, which may start a bounce that sets the flag again. The
        // event also goes out before that move, so a listener still reads the position of the
        // previous step.
        _autoScrolling = false;
        notifyEvent(EventType::AUTO_SCROLL_ENDED);
    }
    // Only the last step may start a bounce; an earlier one would replace the scroll still under
    // way.
    moveContentBy(next - getInnerContainerPosition(), reached);
}

}  // namespace ui
}  // namespace lark
