/*
 * Moves a node along a cubic curve whose start is the origin of its control points.
 * startWithTarget records the node's position, and update computes an offset on the curve that
 * StackedPosition combines with the node's current position. BezierTo reuses that update: it only
 * rewrites its absolute points as relative ones at each start.
 */
#include "lark/actions/BezierActions.h"

#include <cmath>

#include "lark/scene/Node.h"

namespace lark {

BezierBy* BezierBy::create(float duration, const BezierCurveConfig& config) {
    return createAutoreleased<BezierBy>(&BezierBy::initWithDuration, duration, config);
}

bool BezierBy::initWithDuration(float duration, const BezierCurveConfig& config) {
    ActionInterval::initWithDuration(duration);
    _config = config;
    return true;
}

BezierBy* BezierBy::clone() const {
    return create(_duration, _config);
}

BezierBy* BezierBy::reverse() const {
    // The same path walked from its end: relative to the end, the control
    // points swap.
    BezierCurveConfig backwards;
    // With the end at (4, 0) and the first control point at (1, 2), the reversed curve ends at
    // (-4, 0) and its second control point is (-3, 2).
    backwards.endPosition = -_config.endPosition;
    backwards.controlPoint_1 = _config.controlPoint_2 - _config.endPosition;
    backwards.controlPoint_2 = _config.controlPoint_1 - _config.endPosition;
    return create(_duration, backwards);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _position.reset(target->getPosition());
    }
}

void BezierBy::update(float t) {
    if (_target == nullptr) {
        return;
    }
    // The curve starts at the origin, so the (1 - t)^3 term adds nothing.
    const float a = 1.0f - t;
    // At t = 0.5 both control points weigh 0.375 and the end 0.125; at t = 1 only the end is left.
    const Vec2 offset = _config.controlPoint_1 * (3.0f * t * a * a) +
                        _config.controlPoint_2 * (3.0f * t * t * a) + _config.endPosition * std::pow(t, 3.0f);
    _target->setPosition(_position.place(_target->getPosition(), offset));
}

BezierTo* BezierTo::create(float duration, const BezierCurveConfig& config) {
    return createAutoreleased<BezierTo>(&BezierTo::initWithDuration, duration, config);
}

bool BezierTo::initWithDuration(float duration, const BezierCurveConfig& config) {
    ActionInterval::initWithDuration(duration);
    _toConfig = config;
    return true;
}

BezierTo* BezierTo::clone() const {
    return create(_duration, _toConfig);
}

BezierTo* BezierTo::reverse() const {
    return nullptr;
}

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    if (target != nullptr) {
        // The base call above must come first, as it records the start. _toConfig stays absolute,
        // so a clone or a restart from another position works out its own offsets.
        const Vec2& start = _position.start();
        _config.endPosition = _toConfig.endPosition - start;
        _config.controlPoint_1 = _toConfig.controlPoint_1 - start;
        _config.controlPoint_2 = _toConfig.controlPoint_2 - start;
    }
}

}  // namespace lark
