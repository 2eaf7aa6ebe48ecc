/*
 * Turns stored keyframe values into engine actions that can be run on a node. A keyframe's
 * one-argument getAction creates the action to its target and hands it to wrapWithTween, which
 * puts it inside a custom bezier ease or one picked by easeOf. The two-argument form falls back to
 * the one-argument form, except for rotation, which can work from the previous keyframe. Building
 * an action changes nothing in the keyframe, so one keyframe can build any number of them.
 */
#include "lark/studio/ActionFrame.h"

#include <algorithm>

#include "lark/actions/ActionEase.h"
#include "lark/actions/EaseClassicActions.h"
#include "lark/actions/EaseElasticActions.h"
#include "lark/actions/EasePolynomialActions.h"
#include "lark/actions/FadeActions.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/RotateActions.h"
#include "lark/actions/ScaleActions.h"
#include "lark/actions/TintActions.h"
#include "lark/actions/TweenFunction.h"
#include "lark/base/Log.h"

namespace larkstudio {

namespace {

// The period of the editor's elastic eases.
constexpr float kEditorElasticPeriod = 0.3f;

// Maps a tween number to its ease. A number without a case gives inner back unchanged, so an
// unknown value from a file still yields a working action, just without an ease.
lark::ActionInterval* easeOf(int32_t tweenType, lark::ActionInterval* inner) {
    using namespace lark;
    switch (tweenType) {
        case easing::SineIn:
            return EaseSineIn::create(inner);
        case easing::SineOut:
            return EaseSineOut::create(inner);
        case easing::SineInOut:
            return EaseSineInOut::create(inner);
        case easing::QuadraticIn:
            return EaseQuadraticActionIn::create(inner);
        case easing::QuadraticOut:
            return EaseQuadraticActionOut::create(inner);
        case easing::QuadraticInOut:
            return EaseQuadraticActionInOut::create(inner);
        case easing::CubicIn:
            return EaseCubicActionIn::create(inner);
        case easing::CubicOut:
            return EaseCubicActionOut::create(inner);
        case easing::CubicInOut:
            return EaseCubicActionInOut::create(inner);
        case easing::QuarticIn:
            return EaseQuarticActionIn::create(inner);
        case easing::QuarticOut:
            return EaseQuarticActionOut::create(inner);
        case easing::QuarticInOut:
            return EaseQuarticActionInOut::create(inner);
        case easing::QuinticIn:
            return EaseQuinticActionIn::create(inner);
        case easing::QuinticOut:
            return EaseQuinticActionOut::create(inner);
        case easing::QuinticInOut:
            return EaseQuinticActionInOut::create(inner);
        case easing::ExponentialIn:
            return EaseExponentialIn::create(inner);
        case easing::ExponentialOut:
            return EaseExponentialOut::create(inner);
        case easing::ExponentialInOut:
            return EaseExponentialInOut::create(inner);
        case easing::CircleIn:
            return EaseCircleActionIn::create(inner);
        case easing::CircleOut:
            return EaseCircleActionOut::create(inner);
        case easing::CircleInOut:
            return EaseCircleActionInOut::create(inner);
        case easing::ElasticIn:
            return EaseElasticIn::create(inner, kEditorElasticPeriod);
        case easing::ElasticOut:
            return EaseElasticOut::create(inner, kEditorElasticPeriod);
        case easing::ElasticInOut:
            return EaseElasticInOut::create(inner, kEditorElasticPeriod);
        case easing::BackIn:
            return EaseBackIn::create(inner);
        case easing::BackOut:
            return EaseBackOut::create(inner);
        case easing::BackInOut:
            return EaseBackInOut::create(inner);
        case easing::BounceIn:
            return EaseBounceIn::create(inner);
        case easing::BounceOut:
            return EaseBounceOut::create(inner);
        case easing::BounceInOut:
            return EaseBounceInOut::create(inner);
        default:
            return inner;
    }
}

}  // namespace

ActionFrame::~ActionFrame() = default;

// Reached when a keyframe kind has no override of its own. The null passes through callers that
// test the result before using it.
lark::Action* ActionFrame::getAction(float /*duration*/) {
    lark::log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

// The call is virtual, so a subclass that overrides just the one-argument form gets its own action
// here too, and the previous keyframe plays no part.
lark::Action* ActionFrame::getAction(float duration, ActionFrame* /*previousFrame*/) {
    return getAction(duration);
}

// The eases take interval actions, so null and other kinds of action come back as they were given.
lark::Action* ActionFrame::wrapWithTween(lark::Action* action) {
    auto* interval = dynamic_cast<lark::ActionInterval*>(action);
    if (interval == nullptr) {
        return action;
    }
    // Handled apart from easeOf because this ease needs the keyframe's own parameters.
    if (_tweenType == lark::easing::CustomBezier) {
        lark::EaseBezierAction* bezier = lark::EaseBezierAction::create(interval);
        // Missing control values read as 0.
        float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // At most four values are copied: {0.2, 0.8} gives 0.2, 0.8, 0, 0, and a fifth value is
        // ignored.
        std::copy_n(_tweenParameters.begin(), std::min<std::size_t>(4, _tweenParameters.size()), p);
        bezier->setBezierParamer(p[0], p[1], p[2], p[3]);
        return bezier;
    }
    return easeOf(_tweenType, interval);
}

ActionMoveFrame* ActionMoveFrame::create() {
    return lark::createAutoreleased<ActionMoveFrame>();
}

// The target is an absolute position in the parent's space, so the move begins wherever the node
// is when the action starts.
lark::Action* ActionMoveFrame::getAction(float duration) {
    return wrapWithTween(lark::MoveTo::create(duration, _position));
}

ActionScaleFrame* ActionScaleFrame::create() {
    return lark::createAutoreleased<ActionScaleFrame>();
}

lark::Action* ActionScaleFrame::getAction(float duration) {
    return wrapWithTween(lark::ScaleTo::create(duration, _scaleX, _scaleY));
}

ActionRotationFrame* ActionRotationFrame::create() {
    return lark::createAutoreleased<ActionRotationFrame>();
}

lark::Action* ActionRotationFrame::getAction(float duration) {
    return wrapWithTween(lark::RotateTo::create(duration, _rotation));
}

// The signed difference keeps direction and full turns: from 0 to 720 it turns by 720, from 90 to
// 30 by -60. The turn is relative, so the node must already stand at the previous keyframe's
// rotation when the action starts; ActionNode's seek applies that keyframe first.
lark::Action* ActionRotationFrame::getAction(float duration, ActionFrame* previousFrame) {
    // Null and a keyframe of another kind both end in the absolute rotation.
    auto* previous = dynamic_cast<ActionRotationFrame*>(previousFrame);
    if (previous == nullptr) {
        return getAction(duration);
    }
    return wrapWithTween(lark::RotateBy::create(duration, _rotation - previous->_rotation));
}

ActionTintFrame* ActionTintFrame::create() {
    return lark::createAutoreleased<ActionTintFrame>();
}

lark::Action* ActionTintFrame::getAction(float duration) {
    return wrapWithTween(lark::TintTo::create(duration, _color));
}

ActionFadeFrame* ActionFadeFrame::create() {
    return lark::createAutoreleased<ActionFadeFrame>();
}

// The setter takes any int, so the limit is applied here: 300 becomes 255 and -20 becomes 0.
// Converting a float outside the range of uint8_t would be undefined behaviour.
lark::Action* ActionFadeFrame::getAction(float duration) {
    // Held within an opacity: a value from a file must not wrap round.
    const float opacity = std::min(255.0f, std::max(0.0f, _opacity));
    return wrapWithTween(lark::FadeTo::create(duration, static_cast<uint8_t>(opacity)));
}

}  // namespace larkstudio
