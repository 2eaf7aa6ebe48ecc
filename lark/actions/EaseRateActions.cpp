/*
 * One macro writes the three rate eases, which differ only in their curve. update bends the
 * progress with the stored rate and passes the result to the inner action.
 */
#include "lark/actions/EaseRateActions.h"

#include "lark/actions/TweenFunction.h"

namespace lark {

// The reverse inverts the rate: an ease of rate 2 reverses into one of rate 0.5, and reversing
// that gives 2 again. Since the class stays the same, reverse can return its own type. Without an
// inner action, clone and reverse give null.
#define LARK_DEFINE_RATE_EASE(Name, curve)                                                  \
    Name* Name::create(ActionInterval* inner, float rate) {                                 \
        return createAutoreleased<Name>(&EaseRateAction::initWithAction, inner, rate);      \
    }                                                                                       \
    Name* Name::clone() const {                                                             \
        return _inner != nullptr ? Name::create(_inner->clone(), _rate) : nullptr;          \
    }                                                                                       \
    Name* Name::reverse() const {                                                           \
        return _inner != nullptr ? Name::create(_inner->reverse(), 1.0f / _rate) : nullptr; \
    }                                                                                       \
    void Name::update(float t) {                                                            \
        updateInner(easing::curve(t, _rate));                                               \
    }

LARK_DEFINE_RATE_EASE(EaseIn, rateIn)
LARK_DEFINE_RATE_EASE(EaseOut, rateOut)
LARK_DEFINE_RATE_EASE(EaseInOut, rateInOut)

#undef LARK_DEFINE_RATE_EASE

}  // namespace lark
