// Transitions in which both scenes slide by the same distance, half a point
// less than the window, so that they overlap by half a point throughout:
// the in-scene comes in from the left, right, top or bottom edge and pushes
// the out-scene off the opposite one.
#pragma once

#include "lark/actions/TransitionEaseScene.h"
#include "lark/actions/TransitionScene.h"

namespace lark {

class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSlideInL* create(float t, Scene* scene);

    void onEnter() override;
    // The out-scene is drawn over the in-scene.
    void chooseSceneOrder() override;

    // The operations added to TransitionScene's, in this order.
    // EaseOut with rate 2.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // A new move of one scene over the duration; called once per scene.
    virtual ActionInterval* action();
    // Places the in-scene where it starts.
    virtual void placeScenes();

protected:
    // The distance the scenes slide along their axis.
    float slideDistance(float windowExtent) const;
};

class TransitionSlideInR : public TransitionSlideInL {
public:
    static TransitionSlideInR* create(float t, Scene* scene);
    // The in-scene is drawn over the out-scene.
    void chooseSceneOrder() override;
    ActionInterval* action() override;
    void placeScenes() override;
};

class TransitionSlideInT : public TransitionSlideInL {
public:
    static TransitionSlideInT* create(float t, Scene* scene);
    ActionInterval* action() override;
    void placeScenes() override;
};

class TransitionSlideInB : public TransitionSlideInL {
public:
    static TransitionSlideInB* create(float t, Scene* scene);
    // The in-scene is drawn over the out-scene.
    void chooseSceneOrder() override;
    ActionInterval* action() override;
    void placeScenes() override;
};

}  // namespace lark
