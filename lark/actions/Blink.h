// Blinks the node: its visibility toggles a given number of times over the
// duration, and stopping restores the visibility it had at the start.
#pragma once

#include <cstdint>

#include "lark/actions/ActionInterval.h"

namespace lark {

class Blink : public ActionInterval {
public:
    // Null, with a log line, for a negative number of blinks.
    static Blink* create(float duration, int32_t blinks);

    Blink() = default;

    bool initWithDuration(float duration, int32_t blinks);

    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    int32_t _times = 0;
    bool _originalState = false;
};

}  // namespace lark
