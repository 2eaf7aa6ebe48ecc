// Makes the target invisible at once.
#pragma once

#include "lark/actions/ActionInstant.h"

namespace lark {

class Hide : public ActionInstant {
public:
    static Hide* create();

    Hide() = default;
    bool init() { return true; }

    Hide* clone() const override;
    // A new Show.
    ActionInstant* reverse() const override;
    void update(float t) override;
};

}  // namespace lark
