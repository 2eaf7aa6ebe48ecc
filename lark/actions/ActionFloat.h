// Drives a float from one value to another over a duration and hands each
// value to a callback, for properties that no action knows.
#pragma once

#include <functional>

#include "lark/actions/ActionInterval.h"

namespace lark {

class ActionFloat : public ActionInterval {
public:
    using ActionFloatCallback = std::function<void(float value)>;

    static ActionFloat* create(float duration, float from, float to, const ActionFloatCallback& callback);

    ActionFloat() = default;

    bool initWithDuration(float duration, float from, float to, const ActionFloatCallback& callback);

    ActionFloat* clone() const override;
    // From and to exchanged.
    ActionFloat* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float _from = 0.0f;
    float _to = 0.0f;
    float _delta = 0.0f;
    ActionFloatCallback _callback;
};

}  // namespace lark
