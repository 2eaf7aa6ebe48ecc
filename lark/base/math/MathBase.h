// Tolerances and constants shared by the math value types.
//
// Comparisons of points, sizes and rectangles are strict: two components are
// equal when they differ by less than kFloatEpsilon. Vector and matrix code
// treats lengths and determinants below kMathTolerance as zero.
#pragma once

namespace lark {

// 2^-23, the spacing of floats just above 1 (FLT_EPSILON).
constexpr float kFloatEpsilon = 1.1920929e-7f;

// Lengths and determinants below this count as zero.
constexpr float kMathTolerance = 2e-37f;

// Field-of-view check and the trace test of matrix decomposition.
constexpr float kMathEpsilon = 1e-6f;

// Float nearest to pi / 180.
constexpr float kDegreesToRadians = 0.0174532924f;

// Float nearest to 180 / pi.
constexpr float kRadiansToDegrees = 57.2957802f;

// Float nearest to pi / 2.
constexpr float kPiOver2 = 1.57079637f;

}  // namespace lark
