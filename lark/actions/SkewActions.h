// Skew over time: SkewTo skews the node to given angles, SkewBy by given
// amounts.
#pragma once

#include "lark/actions/ActionInterval.h"

namespace lark {

class SkewTo : public ActionInterval {
public:
    static SkewTo* create(float duration, float skewX, float skewY);

    SkewTo() = default;

    bool initWithDuration(float duration, float skewX, float skewY);

    SkewTo* clone() const override;
    // A destination has no opposite: null.
    SkewTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _startSkewX = 0.0f;
    float _startSkewY = 0.0f;
    float _endSkewX = 0.0f;
    float _endSkewY = 0.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
};

class SkewBy : public SkewTo {
public:
    static SkewBy* create(float duration, float deltaSkewX, float deltaSkewY);

    SkewBy() = default;

    bool initWithDuration(float duration, float deltaSkewX, float deltaSkewY);

    SkewBy* clone() const override;
    SkewBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

}  // namespace lark
