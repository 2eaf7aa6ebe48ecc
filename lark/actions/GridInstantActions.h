// Instant actions on a NodeGrid's grid: StopGrid switches an active grid
// off (the node draws its content directly again), ReuseGrid lets the next
// grid actions keep an active grid and start from its current shape. Both
// act when started; on a target that is not a NodeGrid they log and do
// nothing.
#pragma once

#include <cstdint>

#include "lark/actions/ActionInstant.h"

namespace lark {

class NodeGrid;

class StopGrid : public ActionInstant {
public:
    static StopGrid* create();

    StopGrid() = default;
    bool init() { return true; }

    void startWithTarget(Node* target) override;
    StopGrid* clone() const override;
    StopGrid* reverse() const override;
};

class ReuseGrid : public ActionInstant {
public:
    static ReuseGrid* create(int32_t times);

    ReuseGrid() = default;
    bool initWithTimes(int32_t times);

    // Adds the times to an active grid's reuse count.
    void startWithTarget(Node* target) override;
    ReuseGrid* clone() const override;
    ReuseGrid* reverse() const override;

private:
    int32_t _times = 0;
};

}  // namespace lark
