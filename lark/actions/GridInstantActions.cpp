/*
 * Both actions do their work in startWithTarget, after the base class has started. A failed
 * dynamic_cast hands activeGridOf a null, which it logs under the caller's name; a node whose grid
 * is missing or inactive is passed over without a log line. What changes is state of the grid, not
 * of the action, so one action object can be started again.
 */
#include "lark/actions/GridInstantActions.h"

#include "lark/base/Log.h"
#include "lark/scene/GridBase.h"
#include "lark/scene/NodeGrid.h"

namespace lark {

namespace {

// The target's grid when it is active; null (with a log line for a target
// that is not a NodeGrid) otherwise.
GridBase* activeGridOf(NodeGrid* node, const char* operation) {
    // A null target ends up here too, since dynamic_cast of null gives null.
    if (node == nullptr) {
        log("%s error: the target is not a NodeGrid", operation);
        return nullptr;
    }
    GridBase* grid = node->getGrid();
    return grid != nullptr && grid->isActive() ? grid : nullptr;
}

}  // namespace

StopGrid* StopGrid::create() {
    return createAutoreleased<StopGrid>();
}

void StopGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    if (GridBase* grid = activeGridOf(dynamic_cast<NodeGrid*>(target), "StopGrid::startWithTarget")) {
        grid->setActive(false);
    }
}

StopGrid* StopGrid::clone() const {
    return create();
}

StopGrid* StopGrid::reverse() const {
    return clone();
}

ReuseGrid* ReuseGrid::create(int32_t times) {
    return createAutoreleased<ReuseGrid>(&ReuseGrid::initWithTimes, times);
}

bool ReuseGrid::initWithTimes(int32_t times) {
    _times = times;
    return true;
}

void ReuseGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    if (GridBase* grid = activeGridOf(dynamic_cast<NodeGrid*>(target), "ReuseGrid::startWithTarget")) {
        // Added to what is left of earlier requests: a count of 1 with _times 2 becomes 3.
        grid->setReuseGrid(grid->getReuseGrid() + _times);
    }
}

ReuseGrid* ReuseGrid::clone() const {
    return create(_times);
}

ReuseGrid* ReuseGrid::reverse() const {
    return clone();
}

}  // namespace lark
