#include "lark/skeleton/MathUtil.h"

#include <cmath>

namespace skel {
namespace {

// Beyond this many turns the steps are replaced by one fmod: the result is
// the same angle, reached without looping.
constexpr float kStepLimit = 360.0f * 16;

}  // namespace

float skWrapDegrees(float degrees) {
    if (!std::isfinite(degrees)) {
        return degrees;
    }
    if (degrees > kStepLimit || degrees < -kStepLimit) {
        degrees = std::fmod(degrees, 360.0f);
    }
    while (degrees > 180) degrees -= 360;
    while (degrees < -180) degrees += 360;
    return degrees;
}

float skWrapDegreesOnce(float degrees) {
    if (degrees > 180) {
        return degrees - 360;
    }
    if (degrees < -180) {
        return degrees + 360;
    }
    return degrees;
}

float skWrapRadiansOnce(float radians) {
    if (radians > kPi) {
        return radians - kPi2;
    }
    if (radians < -kPi) {
        return radians + kPi2;
    }
    return radians;
}

float skDivideOrZero(float numerator, float denominator) {
    return denominator == 0 ? 0.0f : numerator / denominator;
}

}  // namespace skel
