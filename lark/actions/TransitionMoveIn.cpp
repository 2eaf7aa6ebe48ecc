/*
 * Slides the in-scene from one window's length outside the view to the origin. The left variant
 * holds the whole flow, and the others override only placeScenes, so they share its move, easing
 * and finish.
 */
#include "lark/actions/TransitionMoveIn.h"

#include "lark/actions/EaseRateActions.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/Sequence.h"
#include "lark/scene/Director.h"

namespace lark {

TransitionMoveInL* TransitionMoveInL::create(float t, Scene* scene) {
    return createAutoreleased<TransitionMoveInL>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionMoveInL::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    // The scene must be placed before the move runs, since MoveTo is given only the destination
    // and starts from the current position.
    placeScenes();
    runTransitionAction(_inScene, Sequence::create(easeActionWithAction(action()), finishAction(), nullptr));
}

ActionInterval* TransitionMoveInL::action() {
    return MoveTo::create(_duration, Vec2::ZERO);
}

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::placeScenes() {
    // On a window 960 wide the in-scene starts at x = -960 and moves right to 0.
    placeInScene("TransitionMoveInL::placeScenes", Vec2(-_director->getWinSize().width, 0.0f));
}

TransitionMoveInR* TransitionMoveInR::create(float t, Scene* scene) {
    return createAutoreleased<TransitionMoveInR>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionMoveInR::placeScenes() {
    placeInScene("TransitionMoveInR::placeScenes", Vec2(_director->getWinSize().width, 0.0f));
}

TransitionMoveInT* TransitionMoveInT::create(float t, Scene* scene) {
    return createAutoreleased<TransitionMoveInT>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionMoveInT::placeScenes() {
    // Positive y is up: on a window 640 high the scene starts at y = 640 and moves down.
    placeInScene("TransitionMoveInT::placeScenes", Vec2(0.0f, _director->getWinSize().height));
}

TransitionMoveInB* TransitionMoveInB::create(float t, Scene* scene) {
    return createAutoreleased<TransitionMoveInB>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionMoveInB::placeScenes() {
    placeInScene("TransitionMoveInB::placeScenes", Vec2(0.0f, -_director->getWinSize().height));
}

}  // namespace lark
