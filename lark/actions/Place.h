// Puts the target at a position at once.
#pragma once

#include "lark/actions/ActionInstant.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);

    Place() = default;
    bool initWithPosition(const Vec2& position);

    Place* clone() const override;
    // A position has no opposite: the same placement.
    Place* reverse() const override;
    void update(float t) override;

private:
    Vec2 _position;
};

}  // namespace lark
