/*
 * Evaluates the easing curves, each a function of its arguments alone with no shared state. The
 * in-out curves double the time and join two halves at 0.5, and byTweenType maps a stored number
 * to one of the curves. Several curves leave 0..1 on the way or miss an end value slightly, so
 * callers must not take the result for a clamped fraction.
 */
#include "lark/actions/TweenFunction.h"

#include <cmath>

namespace lark {
namespace easing {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = 1.57079632679490f;

constexpr float kExponentialOffset = 0.001f;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackOvershootPlusOne = 2.70158f;
// The overshoot times 1.525, and that plus one.
constexpr float kBackInOutOvershoot = 2.5949094f;
constexpr float kBackInOutOvershootPlusOne = 3.5949094f;

// This is 2.75 squared, which makes the first arc of bounceStep reach exactly 1 at time 1 / 2.75.
constexpr float kBounceSlope = 7.5625f;

}  // namespace

float customBezier(float time, const float* params) {
    if (params == nullptr) {
        return time;
    }
    // Only the odd entries are read, so a non-null array must hold at least eight floats.
    return cubicBezierAt(params[1], params[3], params[5], params[7], time);
}

float sineIn(float time) {
    return 1.0f - std::cos(time * kHalfPi);
}

float sineOut(float time) {
    return std::sin(time * kHalfPi);
}

// Half a cosine wave turned over: 0.25 gives -0.5 * (0.7071 - 1), about 0.146.
float sineInOut(float time) {
    return -0.5f * (std::cos(kPi * time) - 1.0f);
}

float quadraticIn(float time) {
    return time * time;
}

float quadraticOut(float time) {
    return -time * (time - 2.0f);
}

float quadraticInOut(float time) {
    const float u = time * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u;
    }
    // The second half starts again from v = 0, where the result is 0.5 and meets the first half. A
    // time of 0.75 gives v = 0.5 and -0.5 * (-0.75 - 1) = 0.875.
    const float v = u - 1.0f;
    return -0.5f * (v * (v - 2.0f) - 1.0f);
}

float cubicIn(float time) {
    return time * time * time;
}

float cubicOut(float time) {
    const float v = time - 1.0f;
    return v * v * v + 1.0f;
}

float cubicInOut(float time) {
    const float u = time * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * u;
    }
    // v runs from -1 to 0 in the second half, so the cube climbs from -1 to 0: a time of 0.75
    // gives 0.5 * (-0.125 + 2) = 0.9375.
    const float v = u - 2.0f;
    return 0.5f * (v * v * v + 2.0f);
}

float quarticIn(float time) {
    return time * time * time * time;
}

float quarticOut(float time) {
    const float v = time - 1.0f;
    // An even power loses the sign of v, so the curve is negated here where cubicOut and
    // quinticOut just add 1. A time of 0.5 gives -(0.0625 - 1) = 0.9375.
    return -(v * v * v * v - 1.0f);
}

float quarticInOut(float time) {
    const float u = time * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * u * u;
    }
    const float v = u - 2.0f;
    return -0.5f * (v * v * v * v - 2.0f);
}

float quinticIn(float time) {
    return time * time * time * time * time;
}

float quinticOut(float time) {
    const float v = time - 1.0f;
    return v * v * v * v * v + 1.0f;
}

float quinticInOut(float time) {
    const float u = time * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * u * u * u;
    }
    const float v = u - 2.0f;
    return 0.5f * (v * v * v * v * v + 2.0f);
}

float exponentialIn(float time) {
    // The formula gives 2^-10 - 0.001 at 0, a little below zero, so the start is returned exactly.
    if (time == 0.0f) {
        return 0.0f;
    }
    return std::exp2(10.0f * (time - 1.0f)) - kExponentialOffset;
}

float exponentialOut(float time) {
    // The formula would stop at 1 - 2^-10, about 0.99902; at time 0 it gives exactly 0 and needs
    // no case.
    if (time == 1.0f) {
        return 1.0f;
    }
    return 1.0f - std::exp2(-10.0f * time);
}

float exponentialInOut(float time) {
    const float u = time * 2.0f;
    if (u < 1.0f) {
        // At time 0 this is 0.5 * 2^-10, about 0.0005, and the other half ends as far below 1.
        // Both halves give 0.5 in the middle.
        return 0.5f * std::exp2(10.0f * (u - 1.0f));
    }
    return 0.5f * (2.0f - std::exp2(-10.0f * (u - 1.0f)));
}

float circleIn(float time) {
    // Needs a time within -1..1, as the root of a negative number is NaN. A time of 0.6 gives 1 -
    // 0.8 = 0.2.
    return -(std::sqrt(1.0f - time * time) - 1.0f);
}

float circleOut(float time) {
    const float v = time - 1.0f;
    return std::sqrt(1.0f - v * v);
}

float circleInOut(float time) {
    const float u = time * 2.0f;
    if (u < 1.0f) {
        return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
    }
    const float v = u - 2.0f;
    return 0.5f * (std::sqrt(1.0f - v * v) + 1.0f);
}

float elasticIn(float time, float period) {
    if (time == 0.0f || time == 1.0f) {
        return time;
    }
    // A zero period would divide by zero and hand NaN to the eased action.
    if (period == 0.0f) {
        period = kDefaultElasticPeriod;
    }
    // A quarter period of phase shift puts the sine at 1 when v is 0, so the curve runs into 1 at
    // the end without a jump.
    const float s = period / 4.0f;
    const float v = time - 1.0f;
    return std::exp2(10.0f * v) * std::sin((v - s) * -kPi * 2.0f / period);
}

float elasticOut(float time, float period) {
    if (time == 0.0f || time == 1.0f) {
        return time;
    }
    // Same guard as in elasticIn, since the period is a divisor below.
    if (period == 0.0f) {
        period = kDefaultElasticPeriod;
    }
    const float s = period / 4.0f;
    return std::exp2(-10.0f * time) * std::sin((time - s) * kPi * 2.0f / period) + 1.0f;
}

float elasticInOut(float time, float period) {
    if (time == 0.0f || time == 1.0f) {
        return time;
    }
    if (period == 0.0f) {
        // Applies to an explicit period of 0 only: byTweenType without params passes 0.3, which is
        // used as it is.
        period = kDefaultElasticPeriod * 1.5f;
    }
    const float s = period / 4.0f;
    // v runs from -1 to 1. At v = 0 the sine is -1 for both branches, which gives 0.5 from either
    // side.
    const float v = time * 2.0f - 1.0f;
    if (v < 0.0f) {
        return -0.5f * std::exp2(10.0f * v) * std::sin((v - s) * kPi * 2.0f / period);
    }
    return 0.5f * std::exp2(-10.0f * v) * std::sin((v - s) * kPi * 2.0f / period) + 1.0f;
}

float backIn(float time) {
    // Negative until time passes 1.70158 / 2.70158, about 0.63: the value pulls back below the
    // start first. A time of 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088.
    return time * time * (kBackOvershootPlusOne * time - kBackOvershoot);
}

float backOut(float time) {
    const float v = time - 1.0f;
    // The mirror of backIn, rising above 1 before it settles: a time of 0.5 gives about 1.088.
    return v * v * (kBackOvershootPlusOne * v + kBackOvershoot) + 1.0f;
}

float backInOut(float time) {
    const float u = time * 2.0f;
    if (u < 1.0f) {
        // The larger overshoot makes up for the halving: a time of 0.25 still dips to about -0.1.
        return 0.5f * u * u * (kBackInOutOvershootPlusOne * u - kBackInOutOvershoot);
    }
    const float v = u - 2.0f;
    return 0.5f * v * v * (kBackInOutOvershootPlusOne * v + kBackInOutOvershoot) + 1.0f;
}

// Four parabolas of equal slope factor, each lower and narrower than the one before. The constants
// added are their lowest points, and neighbours meet at 1: at time 2 / 2.75, v is 0.5 / 2.75 and
// 7.5625 * v * v = 0.25, on top of 0.75. The last arc is centred on 2.625 / 2.75 and ends at 1 for
// time 1.
float bounceStep(float time) {
    if (time < 1.0f / 2.75f) {
        return kBounceSlope * time * time;
    }
    if (time < 2.0f / 2.75f) {
        const float v = time - 1.5f / 2.75f;
        return kBounceSlope * v * v + 0.75f;
    }
    if (time < 2.5f / 2.75f) {
        const float v = time - 2.25f / 2.75f;
        return kBounceSlope * v * v + 0.9375f;
    }
    const float v = time - 2.625f / 2.75f;
    return kBounceSlope * v * v + 0.984375f;
}

float bounceIn(float time) {
    // The bounce played backwards and upside down, so the small hops come first.
    return 1.0f - bounceStep(1.0f - time);
}

float bounceOut(float time) {
    return bounceStep(time);
}

float bounceInOut(float time) {
    if (time < 0.5f) {
        // Each half runs a whole bounce at double speed and half height. A time of 0.25 gives 0.5
        // * (1 - 0.765625), about 0.117.
        return 0.5f * (1.0f - bounceStep(1.0f - time * 2.0f));
    }
    return 0.5f * bounceStep(time * 2.0f - 1.0f) + 0.5f;
}

float rateIn(float time, float rate) {
    return std::pow(time, rate);
}

float rateOut(float time, float rate) {
    // The inverse of rateIn for the same rate: with rate 2, rateIn takes 0.5 to 0.25 and this
    // takes 0.25 back to 0.5. The rate must not be 0, and a negative time with a fractional
    // exponent gives NaN.
    return std::pow(time, 1.0f / rate);
}

float rateInOut(float time, float rate) {
    const float u = time * 2.0f;
    if (u < 1.0f) {
        return 0.5f * std::pow(u, rate);
    }
    // Mirrors the first half about the middle: a time of 0.75 with rate 2 gives 1 - 0.5 * 0.25 =
    // 0.875.
    return 1.0f - 0.5f * std::pow(2.0f - u, rate);
}

float cubicBezierAt(float p0, float p1, float p2, float p3, float t) {
    const float r = 1.0f - t;
    // The weights add up to 1, so t = 0 gives p0 and t = 1 gives p3. Values 0, 0, 1, 1 at 0.5 give
    // 0.375 + 0.125 = 0.5.
    return std::pow(r, 3.0f) * p0 + 3.0f * t * std::pow(r, 2.0f) * p1 + 3.0f * std::pow(t, 2.0f) * r * p2 +
           std::pow(t, 3.0f) * p3;
}

float byTweenType(float time, int32_t type, const float* params) {
    switch (type) {
        case CustomBezier:
            return customBezier(time, params);
        case Linear:
            return time;
        case SineIn:
            return sineIn(time);
        case SineOut:
            return sineOut(time);
        case SineInOut:
            return sineInOut(time);
        case QuadraticIn:
            return quadraticIn(time);
        case QuadraticOut:
            return quadraticOut(time);
        case QuadraticInOut:
            return quadraticInOut(time);
        case CubicIn:
            return cubicIn(time);
        case CubicOut:
            return cubicOut(time);
        case CubicInOut:
            return cubicInOut(time);
        case QuarticIn:
            return quarticIn(time);
        case QuarticOut:
            return quarticOut(time);
        case QuarticInOut:
            return quarticInOut(time);
        case QuinticIn:
            return quinticIn(time);
        case QuinticOut:
            return quinticOut(time);
        case QuinticInOut:
            return quinticInOut(time);
        case ExponentialIn:
            return exponentialIn(time);
        case ExponentialOut:
            return exponentialOut(time);
        case ExponentialInOut:
            return exponentialInOut(time);
        case CircleIn:
            return circleIn(time);
        case CircleOut:
            return circleOut(time);
        case CircleInOut:
            return circleInOut(time);
        case ElasticIn:
        case ElasticOut:
        case ElasticInOut: {
            // The elastic types share one case because they alone take a period; a stored 0 is
            // replaced inside the curve functions.
            const float period = params != nullptr ? params[0] : kDefaultElasticPeriod;
            if (type == ElasticIn) {
                return elasticIn(time, period);
            }
            return type == ElasticOut ? elasticOut(time, period) : elasticInOut(time, period);
        }
        case BackIn:
            return backIn(time);
        case BackOut:
            return backOut(time);
        case BackInOut:
            return backInOut(time);
        case BounceIn:
            return bounceIn(time);
        case BounceOut:
            return bounceOut(time);
        case BounceInOut:
            return bounceInOut(time);
        default:
            return sineInOut(time);
    }
}

}  // namespace easing
}  // namespace lark
