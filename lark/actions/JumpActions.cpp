/*
 * Computes each frame's offset from the start position out of the progress alone, as a straight
 * line with a parabola added to y. JumpTo reuses JumpBy's update and differs only in working out
 * _delta when it starts. Starting must therefore come before updating.
 */
#include "lark/actions/JumpActions.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/scene/Node.h"

namespace lark {

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int32_t jumps) {
    return createAutoreleased<JumpBy>(&JumpBy::initWithDuration, duration, position, height, jumps);
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int32_t jumps) {
    if (jumps < 0) {
        log("JumpBy::initWithDuration error: Number of jumps must be >= 0");
        return false;
    }
    ActionInterval::initWithDuration(duration);
    _delta = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const {
    return create(_duration, _delta, _height, _jumps);
}

JumpBy* JumpBy::reverse() const {
    // Only the displacement is negated; with the height kept, the hops still rise the same way.
    return create(_duration, -_delta, _height, _jumps);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _position.reset(target->getPosition());
    }
}

void JumpBy::update(float t) {
    if (_target == nullptr) {
        return;
    }
    // The fraction of the current hop. With 2 jumps, t = 0.25 gives 0.5, the middle of the first
    // hop; t = 1 gives 0, so the node lands exactly on _delta.
    const float frac = std::fmod(t * static_cast<float>(_jumps), 1.0f);
    // The factor 4 makes the parabola peak at _height when frac is 0.5. Zero jumps keep frac at 0
    // and leave a straight move.
    const float y = _height * 4.0f * frac * (1.0f - frac) + _delta.y * t;
    const float x = _delta.x * t;
    _target->setPosition(_position.place(_target->getPosition(), Vec2(x, y)));
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int32_t jumps) {
    return createAutoreleased<JumpTo>(&JumpTo::initWithDuration, duration, position, height, jumps);
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int32_t jumps) {
    if (jumps < 0) {
        log("JumpTo::initWithDuration error:Number of jumps must be >= 0");
        return false;
    }
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpTo* JumpTo::clone() const {
    return create(_duration, _endPosition, _height, _jumps);
}

JumpTo* JumpTo::reverse() const {
    return nullptr;
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    if (target != nullptr) {
        // Needs the base call above, which records the start. Each start replaces _delta.
        _delta = _endPosition - _position.start();
    }
}

}  // namespace lark
