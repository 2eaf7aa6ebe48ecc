// A transition that curls the out-scene away like a book page, uncovering
// the in-scene; turned backwards, the in-scene's page uncurls over the
// out-scene. Each scene is drawn through a grid proxy of its own; the page
// grid is 16 x 12 on a landscape window and 12 x 16 otherwise.
#pragma once

#include "lark/actions/TransitionScene.h"
#include "lark/base/math/Size.h"

namespace lark {

class NodeGrid;

class TransitionPageTurn : public TransitionScene {
public:
    // Null (with a log line) when the base initialisation fails.
    static TransitionPageTurn* create(float t, Scene* scene, bool backwards);

    TransitionPageTurn();
    ~TransitionPageTurn() override;

    // The direction is set before the base initialisation, which chooses
    // the scene order from it.
    bool initWithDuration(float t, Scene* scene, bool backwards);

    void onEnter() override;
    void onExit() override;
    // The proxies only, in the scene order.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The in-scene is on top when the page turns backwards.
    void chooseSceneOrder() override;

    // A new page turn over the duration on a grid of `vector`; reversed in
    // time when the page turns backwards.
    ActionInterval* actionWithSize(const Size& vector);

    NodeGrid* getInSceneProxy() const { return _inSceneProxy; }
    NodeGrid* getOutSceneProxy() const { return _outSceneProxy; }

protected:
    void stopTransitionActions() override;

    NodeGrid* _inSceneProxy;
    NodeGrid* _outSceneProxy;
    bool _back = false;
};

}  // namespace lark
