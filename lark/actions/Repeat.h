// Runs an action a given number of times, one pass after the other.
//
// Each pass takes an equal share of the progress. A jump in progress
// finishes every pass it skips, and progress 1 completes all passes still
// missing. An instant action makes all its passes on the first step and is
// never stopped at the end.
#pragma once

#include <cstdint>

#include "lark/actions/ActionInterval.h"

namespace lark {

class Repeat : public ActionInterval {
public:
    // Null for a null action.
    static Repeat* create(FiniteTimeAction* action, uint32_t times);

    Repeat() = default;
    ~Repeat() override;

    bool initWithAction(FiniteTimeAction* action, uint32_t times);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    // Done once every pass is complete.
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    FiniteTimeAction* getInnerAction() const { return _innerAction; }
    // Keeps the duration and the instant flag of the action replaced.
    void setInnerAction(FiniteTimeAction* action);

private:
    uint32_t _times = 0;
    uint32_t _total = 0;
    // The progress at which the current pass ends.
    float _nextTime = 0.0f;
    bool _actionInstant = false;
    FiniteTimeAction* _innerAction = nullptr;
};

}  // namespace lark
