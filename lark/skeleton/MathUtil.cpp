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

int skFloatToInt(float value) {
    if (!(value == value)) {
        return 0;
    }
    // 2^31 is exactly representable; every float below it fits in an int.
    if (value >= 2147483648.0f) {
        return 2147483647;
    }
    if (value <= -2147483648.0f) {
        return -2147483647 - 1;
    }
    return static_cast<int>(value);
}

float skDivideOrZero(float numerator, float denominator) {
    return denominator == 0 ? 0.0f : numerator / denominator;
}

}  // namespace skel
