/*
 * Builds three scene transitions out of scale, rotate, jump and delay actions. An onEnter runs the
 * base class first, sets the starting scale and anchor of both scenes, then starts one action
 * chain on each. Exactly one of the two chains carries finishAction, at its end, so the transition
 * finishes once and after the full duration.
 */
#include "lark/actions/TransitionZooms.h"

#include "lark/actions/DelayTime.h"
#include "lark/actions/EaseRateActions.h"
#include "lark/actions/JumpActions.h"
#include "lark/actions/RotateActions.h"
#include "lark/actions/ScaleActions.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/Spawn.h"
#include "lark/scene/Director.h"

namespace lark {

namespace {

// Tiny but not 0, because onEnter also runs the reverse of this scaling, and scaling by 0 has no
// inverse factor.
constexpr float kRotoZoomScale = 0.001f;

}  // namespace

TransitionRotoZoom* TransitionRotoZoom::create(float t, Scene* scene) {
    return createAutoreleased<TransitionRotoZoom>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionRotoZoom::onEnter() {
    TransitionScene::onEnter();
    // The lines below dereference both scenes, so nothing is set up or run without them.
    if (!hasScenes()) {
        return;
    }
    _inScene->setScale(kRotoZoomScale);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    const float half = _duration / 2;
    // The delay fills the second half, so the reversed chain waits first. With a duration of 2,
    // the out-scene spins away in second 0 to 1 and the in-scene unwinds in second 1 to 2.
    Sequence* away = Sequence::create(
        Spawn::create(ScaleBy::create(half, kRotoZoomScale), RotateBy::create(half, 720.0f), nullptr),
        DelayTime::create(half), nullptr);
    runTransitionAction(_outScene, away);
    runTransitionAction(_inScene, Sequence::create(away->reverse(), finishAction(), nullptr));
}

TransitionJumpZoom* TransitionJumpZoom::create(float t, Scene* scene) {
    return createAutoreleased<TransitionJumpZoom>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionJumpZoom::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    const Size size = _director->getWinSize();
    _inScene->setScale(0.5f);
    _inScene->setPosition(Vec2(size.width, 0.0f));
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    const float quarter = _duration / 4;
    // With a width of 1000 this is two hops, 250 high, over 1000 to the left, which brings the
    // in-scene from x = 1000 to 0.
    JumpBy* jump = JumpBy::create(quarter, Vec2(-size.width, 0.0f), size.width / 4, 2);
    runTransitionAction(_outScene, Sequence::create(ScaleTo::create(quarter, 0.5f), jump, nullptr));
    // Quarters one and two belong to the out-scene, three and four to the in-scene. The jump is
    // cloned because a running action keeps the state of its own target.
    runTransitionAction(_inScene, Sequence::create(DelayTime::create(_duration / 2), jump->clone(),
                                                   ScaleTo::create(quarter, 1.0f), finishAction(), nullptr));
}

TransitionShrinkGrow* TransitionShrinkGrow::create(float t, Scene* scene) {
    return createAutoreleased<TransitionShrinkGrow>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionShrinkGrow::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));

    // Both scenes run for the whole duration through the same easing, so they stay in step.
    runTransitionAction(_outScene, Sequence::create(easeActionWithAction(ScaleTo::create(_duration, 0.01f)),
                                                    finishAction(), nullptr));
    runTransitionAction(_inScene, easeActionWithAction(ScaleTo::create(_duration, 1.0f)));
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

}  // namespace lark
