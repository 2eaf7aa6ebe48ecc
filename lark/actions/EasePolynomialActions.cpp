/*
 * Fifteen eases come from the shared macro, each line naming a class, its curve and the class of
 * its reverse.
 */
#include "lark/actions/EasePolynomialActions.h"

#include "lark/actions/TweenFunction.h"

namespace lark {

// The third argument repeats the first on every line here. Reversing an EaseQuadraticActionIn
// around a move therefore gives the same ease around the reversed move, which is not the forward
// motion played backwards. Naming the Out class instead, as the sine family does, would change the
// timing of every existing reverse.
LARK_DEFINE_EASE_ACTION(EaseQuadraticActionIn, quadraticIn, EaseQuadraticActionIn)
LARK_DEFINE_EASE_ACTION(EaseQuadraticActionOut, quadraticOut, EaseQuadraticActionOut)
LARK_DEFINE_EASE_ACTION(EaseQuadraticActionInOut, quadraticInOut, EaseQuadraticActionInOut)
LARK_DEFINE_EASE_ACTION(EaseCubicActionIn, cubicIn, EaseCubicActionIn)
LARK_DEFINE_EASE_ACTION(EaseCubicActionOut, cubicOut, EaseCubicActionOut)
LARK_DEFINE_EASE_ACTION(EaseCubicActionInOut, cubicInOut, EaseCubicActionInOut)
LARK_DEFINE_EASE_ACTION(EaseQuarticActionIn, quarticIn, EaseQuarticActionIn)
LARK_DEFINE_EASE_ACTION(EaseQuarticActionOut, quarticOut, EaseQuarticActionOut)
LARK_DEFINE_EASE_ACTION(EaseQuarticActionInOut, quarticInOut, EaseQuarticActionInOut)
LARK_DEFINE_EASE_ACTION(EaseQuinticActionIn, quinticIn, EaseQuinticActionIn)
LARK_DEFINE_EASE_ACTION(EaseQuinticActionOut, quinticOut, EaseQuinticActionOut)
LARK_DEFINE_EASE_ACTION(EaseQuinticActionInOut, quinticInOut, EaseQuinticActionInOut)
LARK_DEFINE_EASE_ACTION(EaseCircleActionIn, circleIn, EaseCircleActionIn)
LARK_DEFINE_EASE_ACTION(EaseCircleActionOut, circleOut, EaseCircleActionOut)
LARK_DEFINE_EASE_ACTION(EaseCircleActionInOut, circleInOut, EaseCircleActionInOut)

}  // namespace lark
