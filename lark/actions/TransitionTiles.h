// Transitions that take the out-scene apart tile by tile over the in-scene:
// TurnOffTiles switches tiles off in random order; FadeTR, FadeBL, FadeUp
// and FadeDown shrink them away in a sweep from one corner or edge. The
// out-scene is drawn through a grid proxy on a grid 12 tiles high and as
// many wide as the window's shape gives; the grid is switched off at the
// end.
#pragma once

#include "lark/actions/TransitionEaseScene.h"
#include "lark/actions/TransitionScene.h"
#include "lark/base/math/Size.h"

namespace lark {

class NodeGrid;

// What the tile transitions share: the out-scene's proxy and its drawing.
class TransitionTileBase : public TransitionScene, public TransitionEaseScene {
public:
    TransitionTileBase();
    ~TransitionTileBase() override;

    void onExit() override;
    // The in-scene, then the out-scene's proxy over it.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The out-scene is drawn over the in-scene.
    void chooseSceneOrder() override;

    NodeGrid* getOutSceneProxy() const { return _outSceneProxy; }

protected:
    // Enters the proxy with the out-scene and runs the tile action eased,
    // then finish and the grid's switch-off.
    void runOnProxy(ActionInterval* tileAction);
    // The grid: 12 tiles high, 12 x w / h wide (truncated).
    Size tileGridSize() const;
    void stopTransitionActions() override;

    NodeGrid* _outSceneProxy;
};

class TransitionTurnOffTiles : public TransitionTileBase {
public:
    static TransitionTurnOffTiles* create(float t, Scene* scene);

    void onEnter() override;
    // The action itself.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
};

class TransitionFadeTR : public TransitionTileBase {
public:
    static TransitionFadeTR* create(float t, Scene* scene);

    void onEnter() override;

    // The operations added to TransitionScene's, in this order.
    // A new tile fade over the duration on a grid of `size`.
    virtual ActionInterval* actionWithSize(const Size& size);
    // The action itself.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
};

class TransitionFadeBL : public TransitionFadeTR {
public:
    static TransitionFadeBL* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;
};

class TransitionFadeUp : public TransitionFadeTR {
public:
    static TransitionFadeUp* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;
};

class TransitionFadeDown : public TransitionFadeTR {
public:
    static TransitionFadeDown* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;
};

}  // namespace lark
