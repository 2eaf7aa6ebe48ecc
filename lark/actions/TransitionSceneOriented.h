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
    // How a flip turns the scenes.
    struct FlipShape {
        // Vertical flips pair the orientation values the other way round.
        bool vertical;
        // The azimuth of the in-scene's and the out-scene's orbit, degrees.
        float inAngleX;
        float outAngleX;
        // Zooming flips also shrink the out-scene to half and grow the
        // in-scene back from half.
        bool zoom;
    };

    // Hides the in-scene, then turns the out-scene away by a quarter in the
    // first half of the duration and the in-scene in by a quarter in the
    // second, ending with finish.
    void runFlip(const FlipShape& shape);

    Orientation _orientation = Orientation::LEFT;
};

}  // namespace lark
