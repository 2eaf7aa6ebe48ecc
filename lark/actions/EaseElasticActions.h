// Elastic eases: the inner action overshoots and settles like a spring of
// the given period (scripts that give none use 0.3). In and out reverse
// into each other, in-out into itself, all keeping the period.
#pragma once

#include "lark/actions/ActionEase.h"

namespace lark {

#define LARK_DECLARE_ELASTIC_EASE(Name)                           \
    class Name : public EaseElastic {                             \
    public:                                                       \
        static Name* create(ActionInterval* inner, float period); \
        Name() = default;                                         \
        Name* clone() const override;                             \
        EaseElastic* reverse() const override;                    \
        void update(float t) override;                            \
    }

LARK_DECLARE_ELASTIC_EASE(EaseElasticIn);
LARK_DECLARE_ELASTIC_EASE(EaseElasticOut);
LARK_DECLARE_ELASTIC_EASE(EaseElasticInOut);

#undef LARK_DECLARE_ELASTIC_EASE

}  // namespace lark
