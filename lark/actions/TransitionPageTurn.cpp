/*
 * Turns a page by running a grid action on one of two proxies, each of which stands for a scene.
 * The constructor makes and retains the proxies, onEnter ties them to the scenes, onExit unties
 * them and the destructor releases them. The direction flag decides the scene order, which proxy
 * runs the turn and whether the turn is reversed in time.
 */
#include "lark/actions/TransitionPageTurn.h"

#include "lark/actions/GridInstantActions.h"
#include "lark/actions/PageTurn3D.h"
#include "lark/actions/ReverseTime.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/Show.h"
#include "lark/base/Log.h"
#include "lark/scene/Director.h"
#include "lark/scene/NodeGrid.h"

namespace lark {

namespace {

// The caller owns one reference and gives it back through releaseProxy; null when creation fails,
// which onEnter checks.
NodeGrid* retainedProxy() {
    NodeGrid* proxy = NodeGrid::create();
    if (proxy != nullptr) {
        proxy->retain();
    }
    return proxy;
}

void releaseProxy(NodeGrid* proxy) {
    if (proxy != nullptr) {
        proxy->release();
    }
}

}  // namespace

TransitionPageTurn* TransitionPageTurn::create(float t, Scene* scene, bool backwards) {
    auto init =
        static_cast<bool (TransitionPageTurn::*)(float, Scene*, bool)>(&TransitionPageTurn::initWithDuration);
    return createAutoreleased<TransitionPageTurn>(init, t, scene, backwards);
}

TransitionPageTurn::TransitionPageTurn() : _inSceneProxy(retainedProxy()), _outSceneProxy(retainedProxy()) {}

TransitionPageTurn::~TransitionPageTurn() {
    releaseProxy(_inSceneProxy);
    releaseProxy(_outSceneProxy);
}

bool TransitionPageTurn::initWithDuration(float t, Scene* scene, bool backwards) {
    // Must come before the base call, since chooseSceneOrder reads this flag during it.
    _back = backwards;
    return TransitionScene::initWithDuration(t, scene);
}

void TransitionPageTurn::chooseSceneOrder() {
    _isInSceneOnTop = _back;
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& vector) {
    PageTurn3D* turn = PageTurn3D::create(_duration, vector);
    // A failed turn is passed on as null, so ReverseTime is never made around nothing and onEnter
    // ends the transition.
    if (!_back || turn == nullptr) {
        return turn;
    }
    return ReverseTime::create(turn);
}

void TransitionPageTurn::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    if (_inSceneProxy == nullptr || _outSceneProxy == nullptr) {
        log("TransitionPageTurn::onEnter error: no grid proxies; the transition ends at once");
        finish();
        return;
    }
    enterProxy(_inSceneProxy, _inScene);
    enterProxy(_outSceneProxy, _outScene);
    const Size window = _director->getWinSize();
    // A 1024 x 768 window gets 16 x 12; a square one is not wider than high, so it gets 12 x 16.
    const Size grid = window.width > window.height ? Size(16.0f, 12.0f) : Size(12.0f, 16.0f);
    ActionInterval* turn = actionWithSize(grid);
    if (turn == nullptr) {
        log("TransitionPageTurn::onEnter error: no page turn; the transition ends at once");
        finish();
        return;
    }
    if (_back) {
        // Hidden until Show, the first step of the sequence, so the in-scene's page does not
        // appear before its turn begins.
        _inSceneProxy->setVisible(false);
        _inSceneProxy->runAction(
            Sequence::create(Show::create(), turn, finishAction(), StopGrid::create(), nullptr));
    } else {
        _outSceneProxy->runAction(Sequence::create(turn, finishAction(), StopGrid::create(), nullptr));
    }
}

void TransitionPageTurn::stopTransitionActions() {
    TransitionScene::stopTransitionActions();
    // The turn runs on a proxy, and either one may be null if its creation failed.
    for (NodeGrid* proxy : {_inSceneProxy, _outSceneProxy}) {
        if (proxy != nullptr) {
            proxy->stopAllActions();
        }
    }
}

void TransitionPageTurn::onExit() {
    exitProxy(_outSceneProxy);
    exitProxy(_inSceneProxy);
    TransitionScene::onExit();
}

void TransitionPageTurn::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Calls Node's draw and not TransitionScene's, so the scenes are drawn only through their
    // proxies.
    Node::draw(renderer, transform, flags);
    visitInSceneOrder(_inSceneProxy, _outSceneProxy, renderer, transform, flags);
}

}  // namespace lark
