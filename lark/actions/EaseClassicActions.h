// The sine, exponential, back and bounce eases. Each in ease reverses into
// the matching out ease and back; the in-out eases reverse into themselves.
#pragma once

#include "lark/actions/ActionEase.h"

namespace lark {

LARK_DECLARE_EASE_ACTION(EaseSineIn);
LARK_DECLARE_EASE_ACTION(EaseSineOut);
LARK_DECLARE_EASE_ACTION(EaseSineInOut);
LARK_DECLARE_EASE_ACTION(EaseExponentialIn);
LARK_DECLARE_EASE_ACTION(EaseExponentialOut);
LARK_DECLARE_EASE_ACTION(EaseExponentialInOut);
LARK_DECLARE_EASE_ACTION(EaseBackIn);
LARK_DECLARE_EASE_ACTION(EaseBackOut);
LARK_DECLARE_EASE_ACTION(EaseBackInOut);
LARK_DECLARE_EASE_ACTION(EaseBounceIn);
LARK_DECLARE_EASE_ACTION(EaseBounceOut);
LARK_DECLARE_EASE_ACTION(EaseBounceInOut);

}  // namespace lark
