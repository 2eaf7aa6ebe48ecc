// Runs an inner interval action at a different rate.
//
// Each frame the inner action is stepped with the frame's time step times
// the speed: 2 runs it twice as fast, 0 holds it, a negative speed moves
// its elapsed time backwards. The Speed is done when its inner action is.
#pragma once

#include "lark/scene/Action.h"

namespace lark {

class ActionInterval;

class Speed : public Action {
public:
    // Null (with a log line) for a null action.
    static Speed* create(ActionInterval* action, float speed);

    Speed() = default;
    ~Speed() override;

    bool initWithAction(ActionInterval* action, float speed);

    Speed* clone() const override;
    Speed* reverse() const override;
    // Done when the inner action is, or when there is none.
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

    float getSpeed() const { return _speed; }
    // Takes effect at the next step.
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    // Retains the new action and releases the old one.
    void setInnerAction(ActionInterval* action);

private:
    float _speed = 0.0f;
    ActionInterval* _innerAction = nullptr;
};

}  // namespace lark
