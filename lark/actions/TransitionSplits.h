// Transitions that split the out-scene into three columns (or rows) that
// slide apart, then bring the in-scene's columns (rows) together: both
// halves run on one grid proxy, which switches from the out-scene to the
// in-scene halfway.
#pragma once

#include "lark/actions/TransitionTiles.h"

namespace lark {

class TransitionSplitCols : public TransitionTileBase {
public:
    static TransitionSplitCols* create(float t, Scene* scene);

    void onEnter() override;
    // Only the proxy is drawn; it shows one scene at a time.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void chooseSceneOrder() override;

    // The operations added to TransitionScene's, in this order.
    // A new split over half the duration.
    virtual ActionInterval* action();
    // EaseInOut with rate 3.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    // Points the proxy at the in-scene.
    void retargetToInScene();
};

class TransitionSplitRows : public TransitionSplitCols {
public:
    static TransitionSplitRows* create(float t, Scene* scene);
    ActionInterval* action() override;
};

}  // namespace lark
