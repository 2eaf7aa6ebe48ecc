// Mirrors the target sprite vertically at once (or undoes it).
#pragma once

#include "lark/actions/ActionInstant.h"

namespace lark {

class FlipY : public ActionInstant {
public:
    static FlipY* create(bool y);

    FlipY() = default;
    bool initWithFlipY(bool y);

    FlipY* clone() const override;
    // A FlipY with the opposite flag.
    FlipY* reverse() const override;
    // A target that is not a sprite is left alone with a log line.
    void update(float t) override;

private:
    bool _flipY = false;
};

}  // namespace lark
