// The base of actions that do their whole work at once.
//
// Stepped once, an instant action applies its effect with progress 1 and
// reports itself done, so the action manager drops it in the same frame.
// Inside a sequence its update may be called with any progress; the effect
// ignores the value. Its duration is 0.
#pragma once

#include "lark/scene/Action.h"

namespace lark {

class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant() = default;

    ActionInstant* clone() const override;
    ActionInstant* reverse() const override;
    // Always done: one step is the whole run.
    bool isDone() const override;
    // Applies progress 1, offered to the script side first when the action
    // was built under the script host.
    void step(float dt) override;
    void update(float t) override;

protected:
    // The target the effect applies to; null (with a log line naming the
    // action) when the action was never started, so a stray update is
    // harmless.
    Node* startedTarget(const char* actionName) const;
};

}  // namespace lark
