// Transitions that wipe a picture of one scene away, or in, with a progress
// timer: the picture is rendered once into a render texture when the
// transition enters and shown through a ProgressTimer whose percentage runs
// from `from` to `to`. All but the in-out wipe picture the out-scene and
// hide the real one at once, so what shows of it is frozen.
//
// When the render texture cannot be made, or a class makes no timer (the
// base class), the transition ends at once: the switch to the in-scene
// comes in the next frame and input comes back on with it.
#pragma once

#include <cstdint>

#include "lark/actions/TransitionScene.h"

namespace lark {

class ProgressTimer;
class RenderTexture;

class TransitionProgress : public TransitionScene {
public:
    // Tag of the progress timer in the transition.
    static constexpr int32_t kProgressTimerTag = 0xC001;

    static TransitionProgress* create(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;
    // The in-scene is drawn first and the out-scene over it; the timer, a
    // child, comes over both.
    void chooseSceneOrder() override;

    // The operations added to TransitionScene's, in this order.
    // The timer that shows the picture; the base makes none (null).
    virtual ProgressTimer* makeProgressTimer(RenderTexture* texture);
    // Chooses the scene pictured and the percentages: the out-scene, from
    // 100 to 0.
    virtual void prepareProgress();

protected:
    // A timer over the picture's sprite, flipped to stand upright, centred
    // in the window, at `percentage`.
    ProgressTimer* makeCentredTimer(RenderTexture* texture, float percentage);
    void stopTransitionActions() override;

    float _to = 0.0f;
    float _from = 0.0f;
    // One of the two scenes; not retained.
    Scene* _sceneToBeModified = nullptr;
};

#define LARK_DECLARE_PROGRESS_TRANSITION(Name)                             \
    class Name : public TransitionProgress {                               \
    public:                                                                \
        static Name* create(float t, Scene* scene);                        \
        ProgressTimer* makeProgressTimer(RenderTexture* texture) override; \
    }

// Radial, anticlockwise.
LARK_DECLARE_PROGRESS_TRANSITION(TransitionProgressRadialLKW);
// Radial, clockwise.
LARK_DECLARE_PROGRESS_TRANSITION(TransitionProgressRadialCW);
// A bar shrinking towards the right edge.
LARK_DECLARE_PROGRESS_TRANSITION(TransitionProgressHorizontal);
// A bar shrinking towards the bottom edge.
LARK_DECLARE_PROGRESS_TRANSITION(TransitionProgressVertical);
// The out-scene's picture shrinking towards the centre.
LARK_DECLARE_PROGRESS_TRANSITION(TransitionProgressOutIn);

#undef LARK_DECLARE_PROGRESS_TRANSITION

// The in-scene's picture growing from the centre over the out-scene, which
// stays visible below it until the end.
class TransitionProgressInOut : public TransitionProgress {
public:
    static TransitionProgressInOut* create(float t, Scene* scene);
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
    void chooseSceneOrder() override;
    // The in-scene, from 0 to 100.
    void prepareProgress() override;
};

}  // namespace lark
