/*
 * Slides both scenes along one axis, the incoming one following the outgoing one. The left version
 * holds the whole flow in onEnter: place the in-scene outside the window, then run an equal eased
 * move on each scene. The other directions override the starting place and the move, and where
 * needed the drawing order, and reuse that flow through virtual calls.
 */
#include "lark/actions/TransitionSlideIn.h"

#include "lark/actions/EaseRateActions.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/Sequence.h"
#include "lark/scene/Director.h"

namespace lark {

namespace {

// How much less than a window the scenes slide; the seam stays covered.
constexpr float kSlideOverlap = 0.5f;

}  // namespace

TransitionSlideInL* TransitionSlideInL::create(float t, Scene* scene) {
    return createAutoreleased<TransitionSlideInL>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionSlideInL::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    // The in-scene has already entered, and it is placed before its move starts, because MoveBy
    // counts from where the node is at that moment.
    placeScenes();
    // Each scene gets its own action object, since a running action keeps the state of one target.
    // Both use the same distance and easing, so the gap between the scenes stays constant. Finish
    // hangs on the out-scene's sequence alone and so is called once.
    runTransitionAction(_inScene, easeActionWithAction(action()));
    runTransitionAction(_outScene, Sequence::create(easeActionWithAction(action()), finishAction(), nullptr));
}

void TransitionSlideInL::chooseSceneOrder() {
    _isInSceneOnTop = false;
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) {
    // The slide starts fast and slows towards its end.
    return EaseOut::create(action, 2.0f);
}

float TransitionSlideInL::slideDistance(float windowExtent) const {
    // For a window 480 wide this is 479.5. The in-scene starts at -479.5, so its right edge lies
    // at 0.5, over the first half point of the out-scene.
    return windowExtent - kSlideOverlap;
}

ActionInterval* TransitionSlideInL::action() {
    return MoveBy::create(_duration, Vec2(slideDistance(_director->getWinSize().width), 0.0f));
}

void TransitionSlideInL::placeScenes() {
    // Must be the exact opposite of the move in action(), so that the in-scene ends at 0: -479.5 +
    // 479.5. Each direction below keeps the same pairing.
    placeInScene("TransitionSlideInL::placeScenes",
                 Vec2(-slideDistance(_director->getWinSize().width), 0.0f));
}

TransitionSlideInR* TransitionSlideInR::create(float t, Scene* scene) {
    return createAutoreleased<TransitionSlideInR>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionSlideInR::chooseSceneOrder() {
    _isInSceneOnTop = true;
}

ActionInterval* TransitionSlideInR::action() {
    // Both scenes move left: at a width of 480 the in-scene goes from 479.5 to 0 and the out-scene
    // from 0 to -479.5.
    return MoveBy::create(_duration, Vec2(-slideDistance(_director->getWinSize().width), 0.0f));
}

void TransitionSlideInR::placeScenes() {
    placeInScene("TransitionSlideInR::placeScenes", Vec2(slideDistance(_director->getWinSize().width), 0.0f));
}

TransitionSlideInT* TransitionSlideInT::create(float t, Scene* scene) {
    return createAutoreleased<TransitionSlideInT>(&TransitionScene::initWithDuration, t, scene);
}

ActionInterval* TransitionSlideInT::action() {
    // The y axis points up, so a negative move takes the scenes down from the top edge. The
    // drawing order is inherited: the out-scene stays on top.
    return MoveBy::create(_duration, Vec2(0.0f, -slideDistance(_director->getWinSize().height)));
}

void TransitionSlideInT::placeScenes() {
    placeInScene("TransitionSlideInT::placeScenes",
                 Vec2(0.0f, slideDistance(_director->getWinSize().height)));
}

TransitionSlideInB* TransitionSlideInB::create(float t, Scene* scene) {
    return createAutoreleased<TransitionSlideInB>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionSlideInB::chooseSceneOrder() {
    _isInSceneOnTop = true;
}

ActionInterval* TransitionSlideInB::action() {
    return MoveBy::create(_duration, Vec2(0.0f, slideDistance(_director->getWinSize().height)));
}

void TransitionSlideInB::placeScenes() {
    placeInScene("TransitionSlideInB::placeScenes",
                 Vec2(0.0f, -slideDistance(_director->getWinSize().height)));
}

}  // namespace lark
