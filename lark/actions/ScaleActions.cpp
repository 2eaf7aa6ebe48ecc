/*
 * Moves a node's three scale factors in a straight line from the values read at start.
 * startWithTarget records the start and works out a delta per axis, and update writes start plus
 * delta times t. ScaleBy inherits that update, but treats the _endScale fields as factors and
 * replaces the deltas after the base class has computed its own.
 */
#include "lark/actions/ScaleActions.h"

#include "lark/base/Log.h"
#include "lark/scene/Node.h"

namespace lark {

namespace {

using ScaleInit3 = bool (ScaleTo::*)(float, float, float, float);

}  // namespace

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    // A z of 1 is a real destination here: a node whose z scale is 2 is brought to 1.
    return create(duration, scaleX, scaleY, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY, float scaleZ) {
    return createAutoreleased<ScaleTo>(static_cast<ScaleInit3>(&ScaleTo::initWithDuration), duration, scaleX,
                                       scaleY, scaleZ);
}

bool ScaleTo::initWithDuration(float duration, float scale) {
    return initWithDuration(duration, scale, scale, scale);
}

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY) {
    return initWithDuration(duration, scaleX, scaleY, 1.0f);
}

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY, float scaleZ) {
    ActionInterval::initWithDuration(duration);
    _endScaleX = scaleX;
    _endScaleY = scaleY;
    _endScaleZ = scaleZ;
    return true;
}

ScaleTo* ScaleTo::clone() const {
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleTo* ScaleTo::reverse() const {
    return nullptr;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // From 0.5 to 2 the delta is 1.5, so halfway gives 1.25.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

ScaleBy* ScaleBy::create(float duration, float scale) {
    return create(duration, scale, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    // As a factor, a z of 1 changes nothing.
    return create(duration, scaleX, scaleY, 1.0f);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY, float scaleZ) {
    // The base initialiser serves here as well: it only stores the numbers, and startWithTarget
    // gives them their meaning as factors.
    return createAutoreleased<ScaleBy>(static_cast<ScaleInit3>(&ScaleTo::initWithDuration), duration, scaleX,
                                       scaleY, scaleZ);
}

ScaleBy* ScaleBy::clone() const {
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleBy* ScaleBy::reverse() const {
    // 1/0 would put an infinite scale, and then NaN transforms, on the node.
    if (_endScaleX == 0.0f || _endScaleY == 0.0f || _endScaleZ == 0.0f) {
        log("ScaleBy::reverse: a scale factor of 0 cannot be reversed");
        return nullptr;
    }
    // Factors of 2, 4 and 1 become 0.5, 0.25 and 1.
    return create(_duration, 1.0f / _endScaleX, 1.0f / _endScaleY, 1.0f / _endScaleZ);
}

void ScaleBy::startWithTarget(Node* target) {
    // The base call must come first: it records the start scales used below, and its own deltas
    // are then overwritten.
    ScaleTo::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // With a start of 2 and a factor of 3 the delta is 4, so progress 1 gives 6.
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

}  // namespace lark
