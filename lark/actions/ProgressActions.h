// Actions that animate a ProgressTimer's percentage: ProgressTo from
// wherever the timer stands when the action starts, ProgressFromTo between
// two given values. Any other target is left alone, with a log line when
// the action starts.
#pragma once

#include "lark/actions/ActionInterval.h"

namespace lark {

class ProgressTimer;

class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);

    ProgressTo() = default;

    bool initWithDuration(float duration, float percent);

    ProgressTo* clone() const override;
    // A destination has no opposite: null.
    ProgressTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float _to = 0.0f;
    float _from = 0.0f;
    ProgressTimer* _timer = nullptr;
};

class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo() = default;

    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    // From and to exchanged.
    ProgressFromTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float _to = 0.0f;
    float _from = 0.0f;
    ProgressTimer* _timer = nullptr;
};

}  // namespace lark
