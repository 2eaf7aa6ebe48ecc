/*
 * Runs tile effects on the outgoing scene through a grid proxy, while the incoming scene is drawn
 * as usual beneath it. Each onEnter first lets the base enter the scenes, then gives a tile action
 * to runOnProxy, which points the proxy at the out-scene and adds finish at the end. The fade
 * variants share one onEnter and differ in the action they return from actionWithSize.
 */
#include "lark/actions/TransitionTiles.h"

#include "lark/actions/GridInstantActions.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/TiledGridFadeEffects.h"
#include "lark/actions/TiledGridShuffleEffects.h"
#include "lark/base/Log.h"
#include "lark/scene/Director.h"
#include "lark/scene/NodeGrid.h"

namespace lark {

namespace {

constexpr float kTilesHigh = 12.0f;

}  // namespace

TransitionTileBase::TransitionTileBase() : _outSceneProxy(NodeGrid::create()) {
    if (_outSceneProxy != nullptr) {
        // The proxy is not a child of the transition, so this retain is what keeps it alive until
        // the destructor.
        _outSceneProxy->retain();
    }
}

TransitionTileBase::~TransitionTileBase() {
    if (_outSceneProxy != nullptr) {
        _outSceneProxy->release();
    }
}

void TransitionTileBase::chooseSceneOrder() {
    _isInSceneOnTop = false;
}

Size TransitionTileBase::tileGridSize() const {
    const Size window = _director->getWinSize();
    // Guards the division below; a window without height gets a square grid of 12 by 12.
    if (window.height <= 0.0f) {
        return Size(kTilesHigh, kTilesHigh);
    }
    // Columns follow the window's shape so that tiles come out roughly square. A 480 by 320 window
    // gives 12 * 1.5 = 18 columns and 12 rows; 1136 by 640 gives 21.3, cut to 21.
    return Size(static_cast<float>(static_cast<int>(kTilesHigh * (window.width / window.height))),
                kTilesHigh);
}

void TransitionTileBase::runOnProxy(ActionInterval* tileAction) {
    if (!hasScenes()) {
        return;
    }
    if (_outSceneProxy == nullptr || tileAction == nullptr) {
        log("TransitionTileBase::onEnter error: no grid proxy or tile action; the transition ends at once");
        // Without this call nothing would ever schedule the switch, and the transition would stay
        // on with events disabled.
        finish();
        return;
    }
    enterProxy(_outSceneProxy, _outScene);
    // The proxy belongs to the transition, so its action needs no tag and is stopped with all the
    // others. StopGrid can come after finish because finish merely schedules the switch.
    _outSceneProxy->runAction(
        Sequence::create(easeActionWithAction(tileAction), finishAction(), StopGrid::create(), nullptr));
}

void TransitionTileBase::stopTransitionActions() {
    TransitionScene::stopTransitionActions();
    if (_outSceneProxy != nullptr) {
        _outSceneProxy->stopAllActions();
    }
}

void TransitionTileBase::onExit() {
    // The proxy lets go of the out-scene before the base tells that scene to exit.
    exitProxy(_outSceneProxy);
    TransitionScene::onExit();
}

void TransitionTileBase::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Skips TransitionScene::draw, which would visit the out-scene directly as well. The proxy
    // takes its place in the order, on top, so the in-scene shows wherever tiles have gone.
    Node::draw(renderer, transform, flags);
    visitInSceneOrder(_inScene, _outSceneProxy, renderer, transform, flags);
}

TransitionTurnOffTiles* TransitionTurnOffTiles::create(float t, Scene* scene) {
    return createAutoreleased<TransitionTurnOffTiles>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionTurnOffTiles::onEnter() {
    TransitionScene::onEnter();
    runOnProxy(TurnOffTiles::create(_duration, tileGridSize()));
}

ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action) {
    // Returned unwrapped, so the tiles go at an even pace over the duration.
    return action;
}

TransitionFadeTR* TransitionFadeTR::create(float t, Scene* scene) {
    return createAutoreleased<TransitionFadeTR>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionFadeTR::onEnter() {
    TransitionScene::onEnter();
    // The virtual call picks the fade direction, so the subclasses below need no onEnter of their
    // own.
    runOnProxy(actionWithSize(tileGridSize()));
}

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size) {
    return FadeOutTRTiles::create(_duration, size);
}

ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action) {
    return action;
}

TransitionFadeBL* TransitionFadeBL::create(float t, Scene* scene) {
    return createAutoreleased<TransitionFadeBL>(&TransitionScene::initWithDuration, t, scene);
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size) {
    return FadeOutBLTiles::create(_duration, size);
}

TransitionFadeUp* TransitionFadeUp::create(float t, Scene* scene) {
    return createAutoreleased<TransitionFadeUp>(&TransitionScene::initWithDuration, t, scene);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size) {
    return FadeOutUpTiles::create(_duration, size);
}

TransitionFadeDown* TransitionFadeDown::create(float t, Scene* scene) {
    return createAutoreleased<TransitionFadeDown>(&TransitionScene::initWithDuration, t, scene);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size) {
    return FadeOutDownTiles::create(_duration, size);
}

}  // namespace lark
