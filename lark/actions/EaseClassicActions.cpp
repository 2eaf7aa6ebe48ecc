/*
 * Each line hands the shared macro a class, the curve that bends its progress and the class it
 * reverses into.
 */
#include "lark/actions/EaseClassicActions.h"

#include "lark/actions/TweenFunction.h"

namespace lark {

// The two lines of a pair must name each other, as EaseSineIn and EaseSineOut do here, or
// reversing twice would not return to the first class.
LARK_DEFINE_EASE_ACTION(EaseSineIn, sineIn, EaseSineOut)
LARK_DEFINE_EASE_ACTION(EaseSineOut, sineOut, EaseSineIn)
LARK_DEFINE_EASE_ACTION(EaseSineInOut, sineInOut, EaseSineInOut)
LARK_DEFINE_EASE_ACTION(EaseExponentialIn, exponentialIn, EaseExponentialOut)
LARK_DEFINE_EASE_ACTION(EaseExponentialOut, exponentialOut, EaseExponentialIn)
LARK_DEFINE_EASE_ACTION(EaseExponentialInOut, exponentialInOut, EaseExponentialInOut)
LARK_DEFINE_EASE_ACTION(EaseBackIn, backIn, EaseBackOut)
LARK_DEFINE_EASE_ACTION(EaseBackOut, backOut, EaseBackIn)
LARK_DEFINE_EASE_ACTION(EaseBackInOut, backInOut, EaseBackInOut)
LARK_DEFINE_EASE_ACTION(EaseBounceIn, bounceIn, EaseBounceOut)
LARK_DEFINE_EASE_ACTION(EaseBounceOut, bounceOut, EaseBounceIn)
LARK_DEFINE_EASE_ACTION(EaseBounceInOut, bounceInOut, EaseBounceInOut)

}  // namespace lark
