// The quadratic, cubic, quartic, quintic and circle eases. Unlike the sine
// or back families, each of these reverses into its own class: the reverse
// of an ease-in eases in again, around the inner action's reverse.
#pragma once

#include "lark/actions/ActionEase.h"

namespace lark {

LARK_DECLARE_EASE_ACTION(EaseQuadraticActionIn);
LARK_DECLARE_EASE_ACTION(EaseQuadraticActionOut);
LARK_DECLARE_EASE_ACTION(EaseQuadraticActionInOut);
LARK_DECLARE_EASE_ACTION(EaseCubicActionIn);
LARK_DECLARE_EASE_ACTION(EaseCubicActionOut);
LARK_DECLARE_EASE_ACTION(EaseCubicActionInOut);
LARK_DECLARE_EASE_ACTION(EaseQuarticActionIn);
LARK_DECLARE_EASE_ACTION(EaseQuarticActionOut);
LARK_DECLARE_EASE_ACTION(EaseQuarticActionInOut);
LARK_DECLARE_EASE_ACTION(EaseQuinticActionIn);
LARK_DECLARE_EASE_ACTION(EaseQuinticActionOut);
LARK_DECLARE_EASE_ACTION(EaseQuinticActionInOut);
LARK_DECLARE_EASE_ACTION(EaseCircleActionIn);
LARK_DECLARE_EASE_ACTION(EaseCircleActionOut);
LARK_DECLARE_EASE_ACTION(EaseCircleActionInOut);

}  // namespace lark
