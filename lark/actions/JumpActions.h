// Jumps over time: the node hops along parabolas of a given height and
// lands at a displacement (JumpBy) or a position (JumpTo) after the last
// hop. Like moves, jumps stack with whatever else moves the node.
#pragma once

#include <cstdint>

#include "lark/actions/ActionInterval.h"
#include "lark/actions/StackedPosition.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class JumpBy : public ActionInterval {
public:
    // Null, with a log line, for a negative number of jumps.
    static JumpBy* create(float duration, const Vec2& position, float height, int32_t jumps);

    JumpBy() = default;

    bool initWithDuration(float duration, const Vec2& position, float height, int32_t jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 _delta;
    float _height = 0.0f;
    int32_t _jumps = 0;
    StackedPosition<Vec2> _position;
};

class JumpTo : public JumpBy {
public:
    // Null, with a log line, for a negative number of jumps.
    static JumpTo* create(float duration, const Vec2& position, float height, int32_t jumps);

    JumpTo() = default;

    bool initWithDuration(float duration, const Vec2& position, float height, int32_t jumps);

    JumpTo* clone() const override;
    // A destination has no opposite: null.
    JumpTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    Vec2 _endPosition;
};

}  // namespace lark
