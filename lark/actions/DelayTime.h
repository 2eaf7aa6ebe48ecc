// Waits: an interval action that changes nothing, used to space the
// actions of a sequence.
#pragma once

#include "lark/actions/ActionInterval.h"

namespace lark {

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float d);

    DelayTime() = default;

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;
};

}  // namespace lark
