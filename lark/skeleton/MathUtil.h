// The runtime's angle constants and the small numeric helpers that keep
// hostile values (huge or non-finite angles, equal key times, zero
// lengths) from looping or dividing by zero.
#pragma once

namespace skel {

constexpr float kPi = 3.1415927f;
constexpr float kPi2 = 6.2831855f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;

// Into [-180, 180] by whole turns, as repeated steps of 360 would, without
// looping: a huge angle is reduced by fmod and a non-finite one is left as
// it is (no number of steps would bring it into range).
float skWrapDegrees(float degrees);
// One step only: above 180 subtract 360, below -180 add 360.
float skWrapDegreesOnce(float degrees);
// One step only, in radians: above pi subtract 2 pi, below -pi add 2 pi.
float skWrapRadiansOnce(float radians);
// Truncated toward zero and held within int's range; NaN gives 0. (A
// plain cast of an out-of-range float is undefined.) Inline: every number
// a document holds goes through it.
inline int skFloatToInt(float value) {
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
// numerator / denominator, or 0 when the denominator is 0.
float skDivideOrZero(float numerator, float denominator);

}  // namespace skel
