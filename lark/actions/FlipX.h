// Mirrors the target sprite horizontally at once (or undoes it).
#pragma once

#include "lark/actions/ActionInstant.h"

namespace lark {

class FlipX : public ActionInstant {
public:
    static FlipX* create(bool x);

    FlipX() = default;
    bool initWithFlipX(bool x);

    FlipX* clone() const override;
    // A FlipX with the opposite flag.
    FlipX* reverse() const override;
    // A target that is not a sprite is left alone with a log line.
    void update(float t) override;

private:
    bool _flipX = false;
};

}  // namespace lark
