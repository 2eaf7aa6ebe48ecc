// Transitions in which the in-scene moves in over the out-scene, which
// stays where it is: from the left, right, top or bottom edge.
#pragma once

#include "lark/actions/TransitionEaseScene.h"
#include "lark/actions/TransitionScene.h"

namespace lark {

class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionMoveInL* create(float t, Scene* scene);

    void onEnter() override;

    // The operations added to TransitionScene's, in this order.
    // A new move of the in-scene to the origin over the duration.
    virtual ActionInterval* action();
    // EaseOut with rate 2.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // Places the in-scene where it starts: one window to the left.
    virtual void placeScenes();
};

class TransitionMoveInR : public TransitionMoveInL {
public:
    static TransitionMoveInR* create(float t, Scene* scene);
    void placeScenes() override;
};

class TransitionMoveInT : public TransitionMoveInL {
public:
    static TransitionMoveInT* create(float t, Scene* scene);
    void placeScenes() override;
};

class TransitionMoveInB : public TransitionMoveInL {
public:
    static TransitionMoveInB* create(float t, Scene* scene);
    void placeScenes() override;
};

}  // namespace lark
