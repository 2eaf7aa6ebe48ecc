// Flips the target's visibility at once; its own reverse.
#pragma once

#include "lark/actions/ActionInstant.h"

namespace lark {

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();

    ToggleVisibility() = default;
    bool init() { return true; }

    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override;
    void update(float t) override;
};

}  // namespace lark
