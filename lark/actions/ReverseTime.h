// Plays a copy of an action backwards: progress t becomes 1 - t.
#pragma once

#include "lark/actions/ActionInterval.h"

namespace lark {

class ReverseTime : public ActionInterval {
public:
    // Runs a clone of the action; the action itself is not kept. Null (with
    // a log line) for a null action.
    static ReverseTime* create(FiniteTimeAction* action);

    ReverseTime() = default;
    ~ReverseTime() override;

    // Keeps this very action.
    bool initWithAction(FiniteTimeAction* action);

    ReverseTime* clone() const override;
    // The action played forwards; null (with a log line) when that action
    // is not an interval action, since a reverse must be one.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    FiniteTimeAction* _other = nullptr;
};

}  // namespace lark
