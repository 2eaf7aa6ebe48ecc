/*
 * Builds a split of the outgoing scene and its reverse for the incoming one, and runs both as one
 * sequence on the grid proxy of the tile base. The rows version changes the split action alone and
 * inherits the rest.
 */
#include "lark/actions/TransitionSplits.h"

#include "lark/actions/CallFunc.h"
#include "lark/actions/EaseRateActions.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/TiledGridSplitEffects.h"
#include "lark/scene/NodeGrid.h"

namespace lark {

namespace {

constexpr uint32_t kStrips = 3;

}  // namespace

TransitionSplitCols* TransitionSplitCols::create(float t, Scene* scene) {
    return createAutoreleased<TransitionSplitCols>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionSplitCols::chooseSceneOrder() {
    _isInSceneOnTop = true;
}

void TransitionSplitCols::onEnter() {
    TransitionScene::onEnter();
    // With a duration of 2 the split takes 1 and its reverse takes 1. Between them the proxy
    // changes scene, at the moment the strips have moved fully apart. A null split passes through
    // as a null sequence, which runOnProxy answers by ending the transition.
    ActionInterval* split = action();
    ActionInterval* back = split != nullptr ? split->reverse() : nullptr;
    ActionInterval* both =
        back != nullptr
            ? Sequence::create(
                  split,
                  CallFunc::create(this, static_cast<SEL_CallFunc>(&TransitionSplitCols::retargetToInScene)),
                  back, nullptr)
            : nullptr;
    runOnProxy(both);
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Calls Node::draw and not the tile base's draw, which would also visit the in-scene and show
    // it between the parting strips.
    Node::draw(renderer, transform, flags);
    if (_outSceneProxy != nullptr) {
        _outSceneProxy->visit(renderer, transform, flags);
    }
}

ActionInterval* TransitionSplitCols::action() {
    return SplitCols::create(_duration / 2, kStrips);
}

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) {
    // This wraps the whole sequence, not each half. The curve is symmetric, so eased progress is
    // one half at half time and the change of scene stays in the middle.
    return EaseInOut::create(action, 3.0f);
}

void TransitionSplitCols::retargetToInScene() {
    if (_outSceneProxy != nullptr) {
        _outSceneProxy->setTarget(_inScene);
    }
}

TransitionSplitRows* TransitionSplitRows::create(float t, Scene* scene) {
    return createAutoreleased<TransitionSplitRows>(&TransitionScene::initWithDuration, t, scene);
}

ActionInterval* TransitionSplitRows::action() {
    return SplitRows::create(_duration / 2, kStrips);
}

}  // namespace lark
