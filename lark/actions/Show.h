// Makes the target visible at once.
#pragma once

#include "lark/actions/ActionInstant.h"

namespace lark {

class Show : public ActionInstant {
public:
    static Show* create();

    Show() = default;
    bool init() { return true; }

    Show* clone() const override;
    // A new Hide.
    ActionInstant* reverse() const override;
    void update(float t) override;
};

}  // namespace lark
