/*
 * One macro writes create, clone, reverse and update for the three elastic eases, which differ
 * only in their curve and in the class they reverse into. On each update the progress is bent by
 * the curve, using the stored period, and passed on to the inner action.
 */
#include "lark/actions/EaseElasticActions.h"

#include "lark/actions/TweenFunction.h"

namespace lark {

// clone and reverse wrap a new inner action and give null when there is none. reverse returns the
// common base because EaseElasticIn and EaseElasticOut produce each other, and neither derives
// from the other.
#define LARK_DEFINE_ELASTIC_EASE(Name, curve, Reverse)                                    \
    Name* Name::create(ActionInterval* inner, float period) {                             \
        return createAutoreleased<Name>(&EaseElastic::initWithAction, inner, period);     \
    }                                                                                     \
    Name* Name::clone() const {                                                           \
        return _inner != nullptr ? Name::create(_inner->clone(), _period) : nullptr;      \
    }                                                                                     \
    EaseElastic* Name::reverse() const {                                                  \
        return _inner != nullptr ? Reverse::create(_inner->reverse(), _period) : nullptr; \
    }                                                                                     \
    void Name::update(float t) {                                                          \
        updateInner(easing::curve(t, _period));                                           \
    }

LARK_DEFINE_ELASTIC_EASE(EaseElasticIn, elasticIn, EaseElasticOut)
LARK_DEFINE_ELASTIC_EASE(EaseElasticOut, elasticOut, EaseElasticIn)
LARK_DEFINE_ELASTIC_EASE(EaseElasticInOut, elasticInOut, EaseElasticInOut)

#undef LARK_DEFINE_ELASTIC_EASE

}  // namespace lark
