// Runs an action on another node than the one it was given to: a sequence
// on one node can move a second node at its turn.
#pragma once

#include "lark/actions/ActionInterval.h"

namespace lark {

class TargetedAction : public ActionInterval {
public:
    // The forced target may be null. Null (with a log line) for a null
    // action.
    static TargetedAction* create(Node* target, FiniteTimeAction* action);

    TargetedAction() = default;
    ~TargetedAction() override;

    bool initWithTarget(Node* target, FiniteTimeAction* action);

    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    // Starts itself on the given node and the inner action on the forced
    // target.
    void startWithTarget(Node* target) override;
    // Stops the inner action only; the own target stays set.
    void stop() override;
    void update(float t) override;

    Node* getForcedTarget() const { return _forcedTarget; }
    void setForcedTarget(Node* forcedTarget);

private:
    FiniteTimeAction* _action = nullptr;
    Node* _forcedTarget = nullptr;
};

}  // namespace lark
