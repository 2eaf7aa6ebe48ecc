// Transitions that turn the out-scene away by a quarter turn in the first
// half and the in-scene in by a quarter turn in the second, seen through an
// orbiting camera: about the vertical axis (X), the horizontal axis (Y) or
// a diagonal (Angular); the zooming flips also shrink and grow the scenes.
// The orientation chooses the direction of the turn.
#pragma once

#include "lark/actions/TransitionSceneOriented.h"

namespace lark {

#define LARK_DECLARE_FLIP_TRANSITION(Name)                                   \
    class Name : public TransitionSceneOriented {                            \
    public:                                                                  \
        /* Null (with a log line) when the base initialisation fails. */     \
        static Name* create(float t, Scene* scene, Orientation orientation); \
        /* With the class's default orientation. */                          \
        static Name* create(float t, Scene* scene);                          \
        void onEnter() override;                                             \
    }

// Default orientation RIGHT.
LARK_DECLARE_FLIP_TRANSITION(TransitionFlipX);
// Default orientation UP.
LARK_DECLARE_FLIP_TRANSITION(TransitionFlipY);
// Default orientation RIGHT.
LARK_DECLARE_FLIP_TRANSITION(TransitionFlipAngular);
// Default orientation RIGHT.
LARK_DECLARE_FLIP_TRANSITION(TransitionZoomFlipX);
// Default orientation UP.
LARK_DECLARE_FLIP_TRANSITION(TransitionZoomFlipY);
// Default orientation RIGHT.
LARK_DECLARE_FLIP_TRANSITION(TransitionZoomFlipAngular);

#undef LARK_DECLARE_FLIP_TRANSITION

}  // namespace lark
