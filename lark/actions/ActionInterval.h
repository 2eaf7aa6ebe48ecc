// The base of every action that runs over a duration.
//
// step() turns the frame's time step into a progress value between 0 and 1
// and hands it to update(). The first step after a start applies progress
// 0 and drops that frame's time step, so an action of duration d stepped by
// a constant dt is done on the step at which the time after the first one
// reaches d. Durations are never below FLT_EPSILON, so progress never
// divides by zero.
//
// When a script engine was installed as the action was built, every update
// is first offered to the script side, which may take it over.
#pragma once

#include "lark/scene/Action.h"

namespace lark {

class ActionInterval : public FiniteTimeAction {
public:
    ActionInterval() = default;

    // Stores heldDuration(d) and makes the next step the first tick.
    bool initWithDuration(float d);
    // The duration an interval asked to last d holds: d within FLT_EPSILON
    // and FLT_MAX, FLT_EPSILON too for a d that is not a number (such an
    // action would otherwise never report done). An infinite d is held at
    // FLT_MAX: its first progress, 0 x infinity, would be no number, and the
    // split of a sequence beginning with it neither.
    static float heldDuration(float d);

    ActionInterval* clone() const override;
    ActionInterval* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    // Seconds since the first step after the start.
    float getElapsed() const { return _elapsed; }

    // The plain interval has no amplitude: the setter ignores its argument
    // and the getter answers 0. Grid actions carry their own.
    void setAmplitudeRate(float amplitude);
    float getAmplitudeRate() const;

protected:
    // Hands progress to the script side first when the action was built
    // under the script host; a true answer means the script handled it.
    bool sendUpdateToScript(Action* action, float* progress) const;
    // How a composite updates a child: offered to the script side first
    // when the composite was built under the script host.
    void updateChild(FiniteTimeAction* child, float progress) const;

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

}  // namespace lark
