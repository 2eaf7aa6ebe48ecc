/*
 * Checks the easing curves against double-precision formulas kept in this file. One table ties
 * each curve to its type number, its formula and its end values, and the first tests walk through
 * it for accuracy, continuity and dispatch by type. The end values are stored apart from the
 * formulas because some curves do not start at 0 or end at 1, and some formulas are slightly off
 * there. The later tests cover what the table cannot: unknown types, parameters, zero periods,
 * exact results, overshoot, rates and the Bezier helper.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lark/actions/TweenFunction.h"

namespace lark {
namespace {

// Reference formulas in double precision, written from the curve shapes
// rather than from the engine code.
constexpr double kPi = 3.14159265358979323846;

// Four parabolas of the same width factor, joined where they reach 1. As 7.5625 is 2.75 squared,
// the first gives exactly 1 at t = 1 / 2.75. For t = 0.5 the second applies: 0.5 - 1.5 / 2.75 is
// about -0.04545, its square times 7.5625 is 0.015625, and the result is 0.765625.
double bounceRef(double t) {
    const double n = 7.5625;
    const double d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) return n * std::pow(t - 1.5 / d, 2) + 0.75;
    if (t < 2.5 / d) return n * std::pow(t - 2.25 / d, 2) + 0.9375;
    return n * std::pow(t - 2.625 / d, 2) + 0.984375;
}

// At t = 1 the sine is that of minus a quarter turn, -1, so the result is 1. At t = 0 the formula
// does not quite reach 0: with p = 0.3 it gives about -0.0005.
double elasticInRef(double t, double p) {
    return -std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - p / 4) * 2 * kPi / p);
}

// The point mirror of the in curve: exactly 0 at t = 0, but about 1.0005 at t = 1 with p = 0.3.
double elasticOutRef(double t, double p) {
    return std::pow(2, -10 * t) * std::sin((t - p / 4) * 2 * kPi / p) + 1;
}

// Works on v, which runs from -1 to 1. Both branches give 0.5 at v = 0, so the halves meet in the
// middle.
double elasticInOutRef(double t, double p) {
    const double v = 2 * t - 1;
    if (v < 0) return -0.5 * std::pow(2, 10 * v) * std::sin((v - p / 4) * 2 * kPi / p);
    return 0.5 * std::pow(2, -10 * v) * std::sin((v - p / 4) * 2 * kPi / p) + 1;
}

// The in-out form of a curve that starts at 0 and ends at 1: the in curve
// squeezed into the first half, its point mirror into the second.
double inOutOf(const std::function<double(double)>& in, double t) {
    // For the square, t = 0.25 gives 0.5 * 0.5² = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
    return t < 0.5 ? 0.5 * in(2 * t) : 1 - 0.5 * in(2 - 2 * t);
}

struct Curve {
    std::string name;
    // The number passed to `easing::byTweenType()`; the dispatch test relies on it selecting the
    // same function as `curve`.
    int type;
    std::function<float(float)> curve;
    std::function<double(double)> reference;
    // Expected results at exactly 0 and 1, which are not always 0 and 1 and are not taken from
    // `reference`.
    double atZero;
    double atOne;
};

std::vector<Curve> curves() {
    const double s = 1.70158;
    // The in-out back curve overshoots with a larger factor, 1.70158 * 1.525 = 2.5949095, so it
    // needs an in curve of its own below.
    const double s2 = 1.70158 * 1.525;
    auto backIn = [s](double t) { return t * t * ((s + 1) * t - s); };
    auto backIn2 = [s2](double t) { return t * t * ((s2 + 1) * t - s2); };
    auto circIn = [](double t) { return 1 - std::sqrt(1 - t * t); };
    auto pow = [](int n) { return [n](double t) { return std::pow(t, n); }; };
    // Turns an in curve into its out curve by a point mirror: the square at t = 0.25 becomes 1 -
    // 0.75² = 0.4375.
    auto mirror = [](std::function<double(double)> in) { return [in](double t) { return 1 - in(1 - t); }; };
    // The exponential rows have unusual ends. The in curve is lowered by 0.001 and so ends at
    // 0.999, while the in-out curve starts at half of 2^-10, which is 1 / 2048, and ends as far
    // below 1. The elastic curves take a period as well and are wrapped with 0.3, the value that
    // dispatch uses when it gets no parameters.
    return {
        {"sineIn", 1, easing::sineIn, [](double t) { return 1 - std::cos(t * kPi / 2); }, 0, 1},
        {"sineOut", 2, easing::sineOut, [](double t) { return std::sin(t * kPi / 2); }, 0, 1},
        {"sineInOut", 3, easing::sineInOut, [](double t) { return (1 - std::cos(kPi * t)) / 2; }, 0, 1},
        {"quadraticIn", 4, easing::quadraticIn, pow(2), 0, 1},
        {"quadraticOut", 5, easing::quadraticOut, mirror(pow(2)), 0, 1},
        {"quadraticInOut", 6, easing::quadraticInOut, [=](double t) { return inOutOf(pow(2), t); }, 0, 1},
        {"cubicIn", 7, easing::cubicIn, pow(3), 0, 1},
        {"cubicOut", 8, easing::cubicOut, mirror(pow(3)), 0, 1},
        {"cubicInOut", 9, easing::cubicInOut, [=](double t) { return inOutOf(pow(3), t); }, 0, 1},
        {"quarticIn", 10, easing::quarticIn, pow(4), 0, 1},
        {"quarticOut", 11, easing::quarticOut, mirror(pow(4)), 0, 1},
        {"quarticInOut", 12, easing::quarticInOut, [=](double t) { return inOutOf(pow(4), t); }, 0, 1},
        {"quinticIn", 13, easing::quinticIn, pow(5), 0, 1},
        {"quinticOut", 14, easing::quinticOut, mirror(pow(5)), 0, 1},
        {"quinticInOut", 15, easing::quinticInOut, [=](double t) { return inOutOf(pow(5), t); }, 0, 1},
        {"exponentialIn", 16, easing::exponentialIn,
         [](double t) { return t == 0 ? 0 : std::pow(2, 10 * (t - 1)) - 0.001; }, 0, 0.999},
        {"exponentialOut", 17, easing::exponentialOut,
         [](double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); }, 0, 1},
        {"exponentialInOut", 18, easing::exponentialInOut,
         [](double t) { return inOutOf([](double x) { return std::pow(2, 10 * (x - 1)); }, t); }, 1.0 / 2048,
         1 - 1.0 / 2048},
        {"circleIn", 19, easing::circleIn, circIn, 0, 1},
        {"circleOut", 20, easing::circleOut, mirror(circIn), 0, 1},
        {"circleInOut", 21, easing::circleInOut, [=](double t) { return inOutOf(circIn, t); }, 0, 1},
        {"elasticIn", 22, [](float t) { return easing::elasticIn(t, 0.3f); },
         [](double t) { return elasticInRef(t, 0.3); }, 0, 1},
        {"elasticOut", 23, [](float t) { return easing::elasticOut(t, 0.3f); },
         [](double t) { return elasticOutRef(t, 0.3); }, 0, 1},
        {"elasticInOut", 24, [](float t) { return easing::elasticInOut(t, 0.3f); },
         [](double t) { return elasticInOutRef(t, 0.3); }, 0, 1},
        {"backIn", 25, easing::backIn, backIn, 0, 1},
        {"backOut", 26, easing::backOut, mirror(backIn), 0, 1},
        {"backInOut", 27, easing::backInOut, [=](double t) { return inOutOf(backIn2, t); }, 0, 1},
        {"bounceIn", 28, easing::bounceIn, [](double t) { return 1 - bounceRef(1 - t); }, 0, 1},
        {"bounceOut", 29, easing::bounceOut, bounceRef, 0, 1},
        {"bounceInOut", 30, easing::bounceInOut,
         [](double t) { return inOutOf([](double x) { return 1 - bounceRef(1 - x); }, t); }, 0, 1},
    };
}

TEST(EasingTest, CurvesMatchTheirFormulas) {
    for (const Curve& c : curves()) {
        SCOPED_TRACE(c.name);
        // The ends are left out: there the elastic formulas miss 0 and 1 by about 0.0005, far more
        // than the tolerance of 2e-5.
        for (float t : {0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f}) {
            EXPECT_NEAR(c.curve(t), c.reference(t), 2e-5) << "t = " << t;
        }
    }
}

TEST(EasingTest, CurvesMeetTheirEndValuesContinuously) {
    // Small enough for the circle curves, whose slope is infinite at the joins.
    const float eps = 1e-6f;
    // For the circle curve, a step of 1e-6 before t = 1 is a drop of about sqrt(2e-6) = 0.0014,
    // within the 5e-3 allowed. A step of 1e-4 would already drop by 0.014 and fail.
    for (const Curve& c : curves()) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve(0.0f), c.atZero, 1e-6);
        EXPECT_NEAR(c.curve(1.0f), c.atOne, 1e-6);
        // Elastic curves oscillate fast near the ends; they still settle.
        EXPECT_NEAR(c.curve(eps), c.curve(0.0f), 5e-3);
        EXPECT_NEAR(c.curve(1.0f - eps), c.curve(1.0f), 5e-3);
        // The two halves of the in-out curves join at the middle.
        EXPECT_NEAR(c.curve(0.5f - eps), c.curve(0.5f), 5e-3);
    }
}

TEST(EasingTest, DispatchGivesTheCurveOfEachType) {
    EXPECT_EQ(easing::byTweenType(0.37f, easing::Linear, nullptr), 0.37f);
    for (const Curve& c : curves()) {
        SCOPED_TRACE(c.name);
        for (float t : {0.0f, 0.2f, 0.5f, 0.7f, 1.0f}) {
            // Compared for equality, without a tolerance: dispatch has to return the very result
            // of the curve function for the same t.
            EXPECT_EQ(easing::byTweenType(t, c.type, nullptr), c.curve(t));
        }
    }
}

TEST(EasingTest, UnknownTypesBehaveAsSineInOut) {
    // 31 lies just above the last type of the table and -2 just below the custom type, -1; the
    // extremes of `int` must take the same path.
    for (int type : {31, -2, 1000, INT_MIN, INT_MAX}) {
        for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
            EXPECT_EQ(easing::byTweenType(t, type, nullptr), easing::sineInOut(t)) << type;
        }
    }
}

TEST(EasingTest, CustomTypeReadsOnlyTheYValues) {
    EXPECT_EQ(easing::byTweenType(0.3f, easing::CustomBezier, nullptr), 0.3f);
    EXPECT_EQ(easing::customBezier(0.8f, nullptr), 0.8f);
    // Four x, y pairs of which only the y values 0, 0, 1, 1 may count; the x values are wild so
    // that any use of them would show. With these y values the Bezier becomes 3t² - 2t³, for
    // example 0.15625 at t = 0.25.
    const float params[] = {5.0f, 0.0f, -7.0f, 0.0f, 42.0f, 1.0f, 9.0f, 1.0f};
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        EXPECT_NEAR(easing::byTweenType(t, -1, params), 3 * t * t - 2 * t * t * t, 1e-6);
    }
}

TEST(EasingTest, ElasticTypesTakeThePeriodFromTheFirstParameter) {
    const float t = 0.35f;
    EXPECT_EQ(easing::byTweenType(t, easing::ElasticIn, nullptr), easing::elasticIn(t, 0.3f));
    const float period[] = {0.6f};
    EXPECT_EQ(easing::byTweenType(t, easing::ElasticOut, period), easing::elasticOut(t, 0.6f));
    EXPECT_NEAR(easing::elasticOut(t, 0.6f), elasticOutRef(t, 0.6), 2e-5);

    // A zero period: the in-out curve uses 0.3 x 1.5 in single precision.
    const float zero[] = {0.0f};
    // Makes sure that the literal used in the next check is the single-precision product, since
    // that check allows no rounding difference.
    EXPECT_EQ(0.3f * 1.5f, 0.45000002f);
    EXPECT_EQ(easing::byTweenType(t, easing::ElasticInOut, zero), easing::elasticInOut(t, 0.45000002f));
}

TEST(EasingTest, ElasticInAndOutWithZeroPeriodStayFinite) {
    // The formula divides by the period, so a zero has to be replaced before it is used. The in
    // and out curves fall back to the default period, unlike the in-out curve, which takes 0.45.
    const float zero[] = {0.0f};
    for (float t : {0.1f, 0.5f, 0.9f}) {
        EXPECT_TRUE(std::isfinite(easing::byTweenType(t, easing::ElasticIn, zero)));
        EXPECT_TRUE(std::isfinite(easing::byTweenType(t, easing::ElasticOut, zero)));
        EXPECT_EQ(easing::elasticIn(t, 0.0f), easing::elasticIn(t, easing::kDefaultElasticPeriod));
        EXPECT_EQ(easing::elasticOut(t, 0.0f), easing::elasticOut(t, easing::kDefaultElasticPeriod));
    }
}

TEST(EasingTest, ExactEndValues) {
    EXPECT_EQ(easing::exponentialIn(0.0f), 0.0f);
    EXPECT_EQ(easing::exponentialIn(1.0f), 0.99900001f);
    EXPECT_EQ(easing::exponentialOut(1.0f), 1.0f);
    EXPECT_EQ(easing::exponentialInOut(0.0f), 0.00048828125f);
    EXPECT_EQ(easing::exponentialInOut(1.0f), 0.99951171875f);
    // The elastic curves return t itself at both ends, where their formula would be off by about
    // 0.0005. This holds for a zero period too.
    for (float t : {0.0f, 1.0f}) {
        EXPECT_EQ(easing::elasticIn(t, 0.3f), t);
        EXPECT_EQ(easing::elasticOut(t, 0.3f), t);
        EXPECT_EQ(easing::elasticInOut(t, 0.0f), t);
    }
    EXPECT_EQ(easing::bounceStep(0.0f), 0.0f);
    EXPECT_EQ(easing::bounceStep(1.0f), 1.0f);
    EXPECT_EQ(easing::bounceInOut(0.5f), 0.5f);
}

TEST(EasingTest, BackCurvesOvershoot) {
    // With s = 1.70158 the in curve is lowest at t = 2s / (3(s + 1)), about 0.42, where it is
    // about -0.1. The out curve mirrors this with a peak of 1.1 at 0.58.
    EXPECT_NEAR(easing::backIn(0.42f), -0.1f, 0.005f);
    EXPECT_NEAR(easing::backOut(0.58f), 1.1f, 0.005f);
    for (float t = 0.0f; t <= 1.0f; t += 0.01f) {
        EXPECT_GE(easing::backIn(t), -0.101f);
        EXPECT_LE(easing::backOut(t), 1.101f);
    }
}

TEST(EasingTest, RateCurves) {
    struct Case {
        float t, rate, in, out, inOut;
    };
    // In is t to the power of the rate, and out is t to the power of 1 / rate. In-out applies the
    // rate to each half: 0.25 at rate 2 gives 0.5 * 0.5² = 0.125, and 0.75 at rate 3 gives 1 - 0.5
    // * 0.5³ = 0.9375.
    const Case cases[] = {
        {0.25f, 2.0f, 0.0625f, 0.5f, 0.125f},
        {0.5f, 2.0f, 0.25f, std::sqrt(0.5f), 0.5f},
        {0.75f, 3.0f, 0.421875f, std::cbrt(0.75f), 1.0f - 0.5f * 0.125f},
        {1.0f, 0.5f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(easing::rateIn(c.t, c.rate), c.in, 1e-6);
        EXPECT_NEAR(easing::rateOut(c.t, c.rate), c.out, 1e-6);
        EXPECT_NEAR(easing::rateInOut(c.t, c.rate), c.inOut, 1e-6);
    }
}

TEST(EasingTest, CubicBezierOfFourValues) {
    // End values, and the straight line through evenly spaced values.
    EXPECT_EQ(easing::cubicBezierAt(0.2f, 5.0f, -3.0f, 0.7f, 0.0f), 0.2f);
    // At either end the other three values have no weight, so even 5 and -3 in the middle must
    // leave the result exact.
    EXPECT_EQ(easing::cubicBezierAt(0.2f, 5.0f, -3.0f, 0.7f, 1.0f), 0.7f);
    EXPECT_NEAR(easing::cubicBezierAt(0.0f, 1.0f / 3, 2.0f / 3, 1.0f, 0.3f), 0.3f, 1e-6);
    // Middle: (p0 + 3 p1 + 3 p2 + p3) / 8.
    EXPECT_NEAR(easing::cubicBezierAt(0.0f, 0.2f, 0.9f, 1.0f, 0.5f), (0.6 + 2.7 + 1.0) / 8, 1e-6);
}

}  // namespace
}  // namespace lark
