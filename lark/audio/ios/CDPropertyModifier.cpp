/*
 * Turns t into a property value with the interpolator and hands it to the subclass hooks, holding
 * a reference to the target throughout.
 */
#include "lark/audio/ios/CDPropertyModifier.h"

#include "lark/base/Ref.h"

namespace lark {

CDPropertyModifier::CDPropertyModifier(Ref* target, InterpolationType interpolationType, float startVal,
                                       float endVal)
    : _target(target),
      _interpolator(interpolationType, startVal, endVal),
      _startValue(startVal),
      _endValue(endVal) {
    if (_target != nullptr) {
        _target->retain();
    }
}

CDPropertyModifier::~CDPropertyModifier() {
    if (_target != nullptr) {
        _target->release();
    }
}

void CDPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        _setTargetProperty(_interpolator.interpolate(t));
        return;
    }
    _setTargetProperty(_endValue);
    // Runs again on each call with t at or above 1, not just the first.
    if (_stopTargetWhenComplete) {
        _stopTarget();
    }
}

void CDPropertyModifier::setStartValue(float startValue) {
    // The value is kept here and in the interpolator, so both must change together.
    _startValue = startValue;
    _interpolator.setStart(startValue);
}

void CDPropertyModifier::setEndValue(float endValue) {
    _endValue = endValue;
    _interpolator.setEnd(endValue);
}

}  // namespace lark
