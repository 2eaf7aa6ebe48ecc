// The empty action: no duration, no change. It pads a composition made of a
// single action.
#pragma once

#include "lark/scene/Action.h"

namespace lark {

class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction() = default;
    bool init() { return true; }

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float dt) override;
    void update(float t) override;
};

}  // namespace lark
