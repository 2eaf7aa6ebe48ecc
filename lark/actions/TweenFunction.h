// Easing curves: pure functions mapping a normalised time to eased progress,
// and the tween-type numbering that stored timelines and armature tweens use
// to pick one of them.
//
// Times outside 0..1 are evaluated as written (callers clamp). All values
// are single precision so a curve gives the same result whether it is
// reached through byTweenType or through an ease action.
#pragma once

#include <cstdint>

namespace lark {
namespace easing {

// The stored tween-type numbers. Any value outside -1..30 behaves as
// SineInOut.
enum TweenType : int32_t {
    CustomBezier = -1,
    Linear = 0,
    SineIn = 1,
    SineOut = 2,
    SineInOut = 3,
    QuadraticIn = 4,
    QuadraticOut = 5,
    QuadraticInOut = 6,
    CubicIn = 7,
    CubicOut = 8,
    CubicInOut = 9,
    QuarticIn = 10,
    QuarticOut = 11,
    QuarticInOut = 12,
    QuinticIn = 13,
    QuinticOut = 14,
    QuinticInOut = 15,
    ExponentialIn = 16,
    ExponentialOut = 17,
    ExponentialInOut = 18,
    CircleIn = 19,
    CircleOut = 20,
    CircleInOut = 21,
    ElasticIn = 22,
    ElasticOut = 23,
    ElasticInOut = 24,
    BackIn = 25,
    BackOut = 26,
    BackInOut = 27,
    BounceIn = 28,
    BounceOut = 29,
    BounceInOut = 30,
};

// The elastic period used when a caller gives none.
constexpr float kDefaultElasticPeriod = 0.3f;

// Picks the curve of `type`. `params` may be null: the elastic types read
// params[0] as the period (0.3 without), the custom type reads the y values
// params[1], [3], [5], [7] of four control points (t unchanged without).
float byTweenType(float time, int32_t type, const float* params);

// The cubic Bezier through the y values of four (x, y) control points;
// t itself is the curve parameter. Returns `time` for null params.
float customBezier(float time, const float* params);

float sineIn(float time);
float sineOut(float time);
float sineInOut(float time);
float quadraticIn(float time);
float quadraticOut(float time);
float quadraticInOut(float time);
float cubicIn(float time);
float cubicOut(float time);
float cubicInOut(float time);
float quarticIn(float time);
float quarticOut(float time);
float quarticInOut(float time);
float quinticIn(float time);
float quinticOut(float time);
float quinticInOut(float time);
// Ends at 0.999, not 1, at t = 1.
float exponentialIn(float time);
float exponentialOut(float time);
// Neither reaches 0 nor 1 exactly at the ends.
float exponentialInOut(float time);
float circleIn(float time);
float circleOut(float time);
float circleInOut(float time);
// A period of 0 cannot oscillate: the in and out curves use the default
// period instead, the in-out curve 0.45.
float elasticIn(float time, float period);
float elasticOut(float time, float period);
float elasticInOut(float time, float period);
float backIn(float time);
float backOut(float time);
float backInOut(float time);
// The piecewise parabola behind the bounce curves (same values as bounceOut).
float bounceStep(float time);
float bounceIn(float time);
float bounceOut(float time);
float bounceInOut(float time);

float rateIn(float time, float rate);
float rateOut(float time, float rate);
float rateInOut(float time, float rate);

// The one-dimensional cubic Bezier of four values at parameter t.
float cubicBezierAt(float p0, float p1, float p2, float p3, float t);

}  // namespace easing
}  // namespace lark
