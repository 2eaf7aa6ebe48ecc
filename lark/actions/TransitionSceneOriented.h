// A transition with an orientation, read by the flip transitions to choose
// the direction of the turn.
#pragma once

#include "lark/actions/TransitionScene.h"

namespace lark {

class TransitionSceneOriented : public TransitionScene {
public:
    // Null (with a log line) when the base initialisation fails.
    static TransitionSceneOriented* create(float t, Scene* scene, Orientation orientation);

    TransitionSceneOriented() = default;

    // The orientation is kept only when the base initialisation succeeds.
    bool initWithDuration(float t, Scene* scene, Orientation orientation);

    Orientation getOrientation() const { return _orientation; }

protected:
    Orientation _orientation = Orientation::LEFT;
};

}  // namespace lark
