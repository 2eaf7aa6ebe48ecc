// Changes one property of a target over normalised time t in 0..1 along a
// CDFloatInterpolator; at t >= 1 it sets the end value and, when asked,
// stops the target. The target is retained for the modifier's life. The
// base class drives nothing; its subclasses (CDPropertyModifiers.h) fade,
// pan and bend sound sources, fade the engine and long-audio sources.
#pragma once

#include "lark/audio/ios/CDFloatInterpolator.h"

namespace lark {

class Ref;

class CDPropertyModifier {
public:
    CDPropertyModifier(Ref* target, InterpolationType interpolationType, float startVal, float endVal);
    virtual ~CDPropertyModifier();
    CDPropertyModifier(const CDPropertyModifier&) = delete;
    CDPropertyModifier& operator=(const CDPropertyModifier&) = delete;

    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float startValue);
    float endValue() const { return _endValue; }
    void setEndValue(float endValue);
    InterpolationType interpolationType() const { return _interpolator.interpolationType(); }
    void setInterpolationType(InterpolationType type) { _interpolator.setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }

protected:
    virtual void _setTargetProperty(float) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

    Ref* _target;

private:
    CDFloatInterpolator _interpolator;
    float _startValue;
    float _endValue;
    bool _stopTargetWhenComplete = false;
};

}  // namespace lark
