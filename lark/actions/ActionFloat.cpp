/*
 * Interpolates linearly between two floats and passes each result to a callback; the target plays
 * no part in the value. An empty callback is allowed and makes update() do nothing.
 */
#include "lark/actions/ActionFloat.h"

namespace lark {

ActionFloat* ActionFloat::create(float duration, float from, float to, const ActionFloatCallback& callback) {
    return createAutoreleased<ActionFloat>(&ActionFloat::initWithDuration, duration, from, to, callback);
}

bool ActionFloat::initWithDuration(float duration, float from, float to,
                                   const ActionFloatCallback& callback) {
    ActionInterval::initWithDuration(duration);
    _from = from;
    _to = to;
    _callback = callback;
    return true;
}

ActionFloat* ActionFloat::clone() const {
    return create(_duration, _from, _to, _callback);
}

ActionFloat* ActionFloat::reverse() const {
    return create(_duration, _to, _from, _callback);
}

void ActionFloat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Needed before update(): from 2 to 10 the delta is 8, and progress 0.25 gives 10 - 8 x 0.75 =
    // 4.
    _delta = _to - _from;
}

void ActionFloat::update(float t) {
    if (_callback) {
        // In this form progress 1 gives exactly `to`.
        _callback(_to - _delta * (1.0f - t));
    }
}

}  // namespace lark
