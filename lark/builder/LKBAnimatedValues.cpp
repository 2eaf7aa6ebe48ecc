// How one animated property becomes an action or a value set at once.
#include "lark/actions/DelayTime.h"
#include "lark/actions/EaseClassicActions.h"
#include "lark/actions/EaseElasticActions.h"
#include "lark/actions/EaseRateActions.h"
#include "lark/actions/FadeActions.h"
#include "lark/actions/Hide.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/ScaleActions.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/Show.h"
#include "lark/actions/SkewActions.h"
#include "lark/actions/TintActions.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/builder/LKBActions.h"
#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBPlacement.h"
#include "lark/builder/LKBTypes.h"
#include "lark/scene/Node.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"

namespace larkbuilder {

namespace {

// The number at `index` of a vector value; 0 when there is none.
float elementAsFloat(const lark::Value& value, std::size_t index) {
    // The kNoValue that lookUpBaseValue gives for an unrecorded name is not a list either, so it
    // ends here and reads as 0 without asValueVector being called on it.
    if (value.getType() != lark::Value::Type::VECTOR) {
        return 0.0f;
    }
    const lark::ValueVector& elements = value.asValueVector();
    return index < elements.size() ? elements[index].asFloat() : 0.0f;
}

// Integer counterpart of elementAsFloat. It reads the third element of a base value [x, y, type],
// so a node without a recorded position or scale, or with a list of only two numbers, gets type 0.
int32_t elementAsInt(const lark::Value& value, std::size_t index) {
    if (value.getType() != lark::Value::Type::VECTOR) {
        return 0;
    }
    const lark::ValueVector& elements = value.asValueVector();
    return index < elements.size() ? elements[index].asInt() : 0;
}

// Reads a map with the keys "r", "g" and "b". A missing channel counts as 0, so a map holding only
// "r" = 200 gives (200, 0, 0), and a value that is no map gives the default Color3B.
lark::Color3B colorOf(const lark::Value& value) {
    if (value.getType() != lark::Value::Type::MAP) {
        return lark::Color3B();
    }
    const lark::ValueMap& channels = value.asValueMap();
    auto channel = [&channels](const char* key) -> uint8_t {
        auto found = channels.find(key);
        return found != channels.end() ? found->second.asByte() : 0;
    };
    return lark::Color3B(channel("r"), channel("g"), channel("b"));
}

}  // namespace

// Returns the action that plays one step with its easing. A Sequence comes back unwrapped:
// makeActionForKeyframes builds the visible and displayFrame steps that way, and their change has
// to fall at the end of the delay whatever easing the keyframe carries. Null passes straight
// through, so a failed step can be handed on without a check.
lark::ActionInterval* wrapWithEasing(lark::ActionInterval* action, int32_t easingKind, float parameter) {
    if (action == nullptr || dynamic_cast<lark::Sequence*>(action) != nullptr) {
        return action;
    }
    // There is no default case: a number outside the listed kinds leaves the switch and meets the
    // return below it, which plays the step as LINEAR does.
    switch (static_cast<LKBEasingKind>(easingKind)) {
        case LKBEasingKind::INSTANT:
            return LKBEaseInstant::create(action);
        case LKBEasingKind::LINEAR:
            return action;
        // Only the rate and elastic kinds use the parameter; the bounce and back kinds further
        // down ignore it.
        case LKBEasingKind::RATE_IN:
            return lark::EaseIn::create(action, parameter);
        case LKBEasingKind::RATE_OUT:
            return lark::EaseOut::create(action, parameter);
        case LKBEasingKind::RATE_IN_OUT:
            return lark::EaseInOut::create(action, parameter);
        case LKBEasingKind::ELASTIC_IN:
            return lark::EaseElasticIn::create(action, parameter);
        case LKBEasingKind::ELASTIC_OUT:
            return lark::EaseElasticOut::create(action, parameter);
        case LKBEasingKind::ELASTIC_IN_OUT:
            return lark::EaseElasticInOut::create(action, parameter);
        case LKBEasingKind::BOUNCE_IN:
            return lark::EaseBounceIn::create(action);
        case LKBEasingKind::BOUNCE_OUT:
            return lark::EaseBounceOut::create(action);
        case LKBEasingKind::BOUNCE_IN_OUT:
            return lark::EaseBounceInOut::create(action);
        case LKBEasingKind::BACK_IN:
            return lark::EaseBackIn::create(action);
        case LKBEasingKind::BACK_OUT:
            return lark::EaseBackOut::create(action);
        case LKBEasingKind::BACK_IN_OUT:
            return lark::EaseBackInOut::create(action);
    }
    return action;
}

// A keyframe value holds just the two numbers; how they are to be read is the third element of the
// node's document position. Changing or losing that base value therefore changes where every
// position keyframe of the node leads. A node without a parent is placed within the root container
// size.
lark::Vec2 LKBAnimationManager::animatedPosition(lark::Node* node, const lark::Value& value) const {
    const int32_t placement = elementAsInt(lookUpBaseValue(node, "position"), 2);
    const lark::Size container = getContainerSize(node->getParent());
    return absolutePosition(lark::Vec2(elementAsFloat(value, 0), elementAsFloat(value, 1)), placement,
                            container);
}

// As with positions, the type comes from the document value and the pair from the keyframe. No
// container is involved, so the parent does not matter here.
lark::Vec2 LKBAnimationManager::animatedScale(lark::Node* node, const lark::Value& value) const {
    const int32_t scaleType = elementAsInt(lookUpBaseValue(node, "scale"), 2);
    return scaledPair(elementAsFloat(value, 0), elementAsFloat(value, 1), scaleType);
}

// Makes the plain, uneased action that ends at the value of the later keyframe. Of the earlier one
// only the time is read, so keyframes at 0.5 and 1.25 give a step of 0.75. A null earlier keyframe
// counts as time 0, which makes the later time the whole duration; applyAnimatedValue relies on
// this for its tween. Easing is left to the caller, and the result is null for a name with no
// branch here.
lark::ActionInterval* LKBAnimationManager::makeActionForKeyframes(LKBKeyframe* earlier, LKBKeyframe* later,
                                                                  const std::string& name, lark::Node* node) {
    const float duration = later->getTime() - (earlier != nullptr ? earlier->getTime() : 0.0f);
    const lark::Value& value = later->getValue();
    if (isNamed(name, "rotationX")) {
        return LKBRotateXTo::create(duration, value.asFloat());
    }
    if (isNamed(name, "rotationY")) {
        return LKBRotateYTo::create(duration, value.asFloat());
    }
    if (isNamed(name, "rotation")) {
        return LKBRotateTo::create(duration, value.asFloat());
    }
    if (isNamed(name, "opacity")) {
        return lark::FadeTo::create(duration, value.asByte());
    }
    if (isNamed(name, "color")) {
        return lark::TintTo::create(duration, colorOf(value));
    }
    // A flag has no values in between, so the step waits out its whole duration and then switches.
    // The casts give both branches of the conditional one common type.
    if (isNamed(name, "visible")) {
        lark::FiniteTimeAction* change = value.asBool()
                                             ? static_cast<lark::FiniteTimeAction*>(lark::Show::create())
                                             : static_cast<lark::FiniteTimeAction*>(lark::Hide::create());
        return lark::Sequence::create(lark::DelayTime::create(duration), change);
    }
    // The frame travels in the keyframe's object rather than in its value, and like a flag it
    // changes only when the delay is over.
    if (isNamed(name, "displayFrame")) {
        auto* frame = dynamic_cast<lark::SpriteFrame*>(later->getObject());
        return lark::Sequence::create(lark::DelayTime::create(duration), LKBSetSpriteFrame::create(frame));
    }
    // The target is worked out once, when the action is made. A container resized while the step
    // runs does not move it.
    if (isNamed(name, "position")) {
        return lark::MoveTo::create(duration, animatedPosition(node, value));
    }
    if (isNamed(name, "scale")) {
        const lark::Vec2 scale = animatedScale(node, value);
        return lark::ScaleTo::create(duration, scale.x, scale.y);
    }
    if (isNamed(name, "skew")) {
        return lark::SkewTo::create(duration, elementAsFloat(value, 0), elementAsFloat(value, 1));
    }
    // Logs on every call. To be told only once per run, callers ask isAnimatableProperty first and
    // go through reportUnanimated.
    logUnanimated(name);
    return nullptr;
}

// The list has to match the branches of makeActionForKeyframes. A name with a branch but missing
// here is reported and never played; one listed here without a branch passes the check and then
// yields a null action.
bool isAnimatableProperty(const std::string& name) {
    for (const char* known : {"rotationX", "rotationY", "rotation", "opacity", "color", "visible",
                              "displayFrame", "position", "scale", "skew"}) {
        if (isNamed(name, known)) {
            return true;
        }
    }
    return false;
}

void logUnanimated(const std::string& name) {
    lark::log("LKBReader: Failed to create animation for property: %s", lark::printableName(name).c_str());
}

// Brings one property to a value, either by a tween or at once. It serves first keyframes as well
// as the return to document values. A duration of 0 or less sets the value immediately; a longer
// one starts an action on the node, which runs beside the node's other actions.
void LKBAnimationManager::applyAnimatedValue(const std::string& name, lark::Node* node,
                                             const lark::Value& value, lark::Ref* object,
                                             float tweenDuration) {
    if (tweenDuration > 0.0f) {
        if (!isAnimatableProperty(name)) {
            reportUnanimated(name);
            return;
        }
        // With no earlier keyframe the step lasts exactly the time set here: a tween of 0.3
        // becomes 0.3 - 0 = 0.3. The action is run as it is, without wrapWithEasing.
        LKBKeyframe* target = LKBKeyframe::create();
        target->setObject(object);
        target->setValue(value);
        target->setTime(tweenDuration);
        target->setEasingType(static_cast<int32_t>(LKBEasingKind::LINEAR));
        if (lark::ActionInterval* tween = makeActionForKeyframes(nullptr, target, name, node)) {
            node->runAction(tween);
        }
        return;
    }
    setAnimatedValueAtOnce(name, node, value, object);
}

// Handles the same ten names as makeActionForKeyframes, so a property added there needs a branch
// here too, or runs without a tween could not set its starting value.
void LKBAnimationManager::setAnimatedValueAtOnce(const std::string& name, lark::Node* node,
                                                 const lark::Value& value, lark::Ref* object) {
    if (isNamed(name, "position")) {
        node->setPosition(animatedPosition(node, value));
    } else if (isNamed(name, "scale")) {
        // Takes the raw pair together with the type, unlike the tweened path, which gives ScaleTo
        // the pair already worked out by animatedScale.
        applyRelativeScale(node, elementAsFloat(value, 0), elementAsFloat(value, 1),
                           elementAsInt(lookUpBaseValue(node, "scale"), 2));
    } else if (isNamed(name, "skew")) {
        node->setSkewX(elementAsFloat(value, 0));
        node->setSkewY(elementAsFloat(value, 1));
    } else if (isNamed(name, "rotation")) {
        node->setRotation(value.asFloat());
    } else if (isNamed(name, "rotationX")) {
        node->setRotationSkewX(value.asFloat());
    } else if (isNamed(name, "rotationY")) {
        node->setRotationSkewY(value.asFloat());
    } else if (isNamed(name, "opacity")) {
        node->setOpacity(value.asByte());
    } else if (isNamed(name, "displayFrame")) {
        // Both casts must succeed. A node that is no Sprite, or an object that is null or no
        // SpriteFrame, leaves the node showing what it showed before.
        auto* sprite = dynamic_cast<lark::Sprite*>(node);
        auto* frame = dynamic_cast<lark::SpriteFrame*>(object);
        if (sprite != nullptr && frame != nullptr) {
            sprite->setSpriteFrame(frame);
        }
    } else if (isNamed(name, "color")) {
        node->setColor(colorOf(value));
    } else if (isNamed(name, "visible")) {
        node->setVisible(value.asBool());
    } else {
        // The node is left untouched for a name that has no branch.
        lark::log("unsupported property name is %s", lark::printableName(name).c_str());
    }
}

}  // namespace larkbuilder
