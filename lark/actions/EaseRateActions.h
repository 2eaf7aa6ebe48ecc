// Rate eases: the inner action's time raised to a rate. EaseIn starts
// slowly for a rate above 1, EaseOut ends slowly, EaseInOut does both.
// Each reverses into the same class with the reciprocal rate.
#pragma once

#include "lark/actions/ActionEase.h"

namespace lark {

#define LARK_DECLARE_RATE_EASE(Name)                            \
    class Name : public EaseRateAction {                        \
    public:                                                     \
        static Name* create(ActionInterval* inner, float rate); \
        Name() = default;                                       \
        Name* clone() const override;                           \
        Name* reverse() const override;                         \
        void update(float t) override;                          \
    }

LARK_DECLARE_RATE_EASE(EaseIn);
LARK_DECLARE_RATE_EASE(EaseOut);
LARK_DECLARE_RATE_EASE(EaseInOut);

#undef LARK_DECLARE_RATE_EASE

}  // namespace lark
