// Transitions that scale the scenes about their centres: RotoZoom spins the
// out-scene away and the in-scene back, JumpZoom shrinks the out-scene and
// jumps it out to the left while the in-scene jumps in from the right and
// grows, ShrinkGrow shrinks the out-scene towards its left third while the
// in-scene grows from its right third.
#pragma once

#include "lark/actions/TransitionEaseScene.h"
#include "lark/actions/TransitionScene.h"

namespace lark {

class TransitionRotoZoom : public TransitionScene {
public:
    static TransitionRotoZoom* create(float t, Scene* scene);

    void onEnter() override;
};

class TransitionJumpZoom : public TransitionScene {
public:
    static TransitionJumpZoom* create(float t, Scene* scene);

    void onEnter() override;
};

class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionShrinkGrow* create(float t, Scene* scene);

    void onEnter() override;
    // EaseOut with rate 2.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
};

}  // namespace lark
