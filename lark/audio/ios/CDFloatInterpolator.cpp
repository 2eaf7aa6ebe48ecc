/*
 * Blends two floats by t, choosing the curve from the interpolation type; t from 1 upward gives
 * the end value exactly, with no rounding.
 */
#include "lark/audio/ios/CDFloatInterpolator.h"

#include <cmath>

namespace lark {

CDFloatInterpolator::CDFloatInterpolator(InterpolationType type, float startVal, float endVal)
    : _start(startVal), _end(endVal), _interpolationType(type) {}

float CDFloatInterpolator::interpolate(float t) const {
    if (t >= 1.0f) {
        return _end;
    }
    const float delta = _end - _start;
    switch (_interpolationType) {
        case InterpolationType::LINEAR:
            return _start + delta * t;
        case InterpolationType::S_CURVE: {
            const double td = t;
            return _start + delta * static_cast<float>(td * td * (3.0 - 2.0 * td));
        }
        case InterpolationType::EXPONENTIAL:
            if (_end > _start) {
                // Rising values start slowly: from 0 to 1, t = 0.5 gives 2^-5 - 0.001, about
                // 0.030.
                return _start + delta * (t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
            }
            // Falling values drop fast at first: from 1 to 0, t = 0.5 gives 1 - 0.96875 = 0.03125.
            return _start + delta * (1.0f - std::pow(2.0f, -10.0f * t));
    }
    return 0.0f;
}

}  // namespace lark
