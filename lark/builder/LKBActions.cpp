/*
 * Implements actions that change a node's angle over time, swap a sprite's frame, play a sound, or
 * jump an inner action to its end. The create functions return autoreleased actions, and clone
 * builds a new one from the stored settings instead of copying progress. A rotation needs
 * startWithTarget before update, because the start angle and the difference are measured there.
 * The instant actions do their work in update and ignore the time passed.
 */
#include "lark/builder/LKBActions.h"

#include "lark/audio/SimpleAudioEngine.h"
#include "lark/scene/Node.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"

namespace larkbuilder {

namespace {

float angleOf(const lark::Node* node, LKBRotationAxis axis) {
    switch (axis) {
        case LKBRotationAxis::SKEW_X:
            return node->getRotationSkewX();
        case LKBRotationAxis::SKEW_Y:
            return node->getRotationSkewY();
        case LKBRotationAxis::ROTATION:
            // ROTATION leaves the switch and shares the final return, so there is a result on each
            // path through the function.
            break;
    }
    return node->getRotation();
}

void setAngle(lark::Node* node, LKBRotationAxis axis, float angle) {
    switch (axis) {
        case LKBRotationAxis::SKEW_X:
            node->setRotationSkewX(angle);
            return;
        case LKBRotationAxis::SKEW_Y:
            node->setRotationSkewY(angle);
            return;
        case LKBRotationAxis::ROTATION:
            node->setRotation(angle);
            return;
    }
}

// The three create functions differ in class and axis alone; the axis given here decides which
// angle startWithTarget reads and update writes.
template <typename T>
T* createRotation(float duration, float angle, LKBRotationAxis axis) {
    return lark::createAutoreleasedBy<T>(
        [&](T* action) { return action->initWithDuration(duration, angle, axis); });
}

}  // namespace

bool LKBRotateAction::initWithDuration(float duration, float angle, LKBRotationAxis axis) {
    lark::ActionInterval::initWithDuration(duration);
    _endAngle = angle;
    _axis = axis;
    return true;
}

void LKBRotateAction::startWithTarget(lark::Node* target) {
    lark::ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // The start is read when the action starts, not when it is created, so earlier actions on the
    // node count. From 350 to 10 the difference is -340, and at t = 0.5 the angle is 350 - 170 =
    // 180.
    _startAngle = angleOf(target, _axis);
    _difference = _endAngle - _startAngle;
}

void LKBRotateAction::update(float t) {
    if (_target != nullptr) {
        // The angle is computed from the fixed start instead of being added up, so uneven or
        // repeated updates cause no drift.
        setAngle(_target, _axis, _startAngle + _difference * t);
    }
}

LKBRotateTo* LKBRotateTo::create(float duration, float angle) {
    return createRotation<LKBRotateTo>(duration, angle, LKBRotationAxis::ROTATION);
}

LKBRotateTo* LKBRotateTo::clone() const {
    return create(getDuration(), _endAngle);
}

LKBRotateXTo* LKBRotateXTo::create(float duration, float angle) {
    return createRotation<LKBRotateXTo>(duration, angle, LKBRotationAxis::SKEW_X);
}

LKBRotateXTo* LKBRotateXTo::clone() const {
    return create(getDuration(), _endAngle);
}

LKBRotateYTo* LKBRotateYTo::create(float duration, float angle) {
    return createRotation<LKBRotateYTo>(duration, angle, LKBRotationAxis::SKEW_Y);
}

LKBRotateYTo* LKBRotateYTo::clone() const {
    return create(getDuration(), _endAngle);
}

LKBSetSpriteFrame* LKBSetSpriteFrame::create(lark::SpriteFrame* frame) {
    return lark::createAutoreleasedBy<LKBSetSpriteFrame>([frame](LKBSetSpriteFrame* action) {
        // The action holds its own reference to the frame, which the destructor releases.
        lark::assignRetained(action->_frame, frame);
        return true;
    });
}

LKBSetSpriteFrame::~LKBSetSpriteFrame() {
    if (_frame != nullptr) {
        _frame->release();
    }
}

LKBSetSpriteFrame* LKBSetSpriteFrame::clone() const {
    return create(_frame);
}

void LKBSetSpriteFrame::update(float /*t*/) {
    auto* sprite = dynamic_cast<lark::Sprite*>(startedTarget("LKBSetSpriteFrame"));
    // A target that is not a Sprite makes the cast null, and the update then does nothing.
    if (sprite != nullptr && _frame != nullptr) {
        sprite->setSpriteFrame(_frame);
    }
}

LKBSoundEffect* LKBSoundEffect::create(const std::string& soundFile) {
    return lark::createAutoreleasedBy<LKBSoundEffect>([&soundFile](LKBSoundEffect* action) {
        action->_soundFile = soundFile;
        return true;
    });
}

LKBSoundEffect* LKBSoundEffect::clone() const {
    return create(_soundFile);
}

void LKBSoundEffect::update(float /*t*/) {
    LarkSound::SimpleAudioEngine::getInstance()->playEffect(_soundFile.c_str(), false, 1.0f, 0.0f, 1.0f);
}

LKBEaseInstant* LKBEaseInstant::create(lark::ActionInterval* inner) {
    return lark::createAutoreleased<LKBEaseInstant>(&lark::ActionEase::initWithAction, inner);
}

LKBEaseInstant* LKBEaseInstant::clone() const {
    // The inner action is cloned as well, so the copy and the original do not drive one shared
    // action.
    return _inner != nullptr ? create(_inner->clone()) : nullptr;
}

LKBEaseInstant* LKBEaseInstant::reverse() const {
    if (_inner == nullptr) {
        return nullptr;
    }
    // Some inner actions have no reverse, LKBRotateAction among them, so the result is checked
    // before it is wrapped.
    lark::ActionInterval* innerReverse = _inner->reverse();
    return innerReverse != nullptr ? create(innerReverse) : nullptr;
}

void LKBEaseInstant::update(float t) {
    // Zero already counts as finished: t = 0 and t = 0.25 both give 1, while a negative t such as
    // -0.1 gives 0.
    updateInner(t < 0.0f ? 0.0f : 1.0f);
}

}  // namespace larkbuilder
