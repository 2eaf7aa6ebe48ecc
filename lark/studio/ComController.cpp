/*
 * Requests per-frame updates for the owner node from two hooks, onAdd() and onEnter(), and does
 * nothing in the other hooks or in update() itself.
 */
#include "lark/studio/ComController.h"

#include "lark/scene/Node.h"

namespace larkstudio {

ComController* ComController::create() {
    return lark::createAutoreleased<ComController>();
}

lark::Ref* ComController::createInstance() {
    return create();
}

ComController::ComController() {
    _name = "LKComController";
}

ComController::~ComController() = default;

bool ComController::init() {
    return true;
}

// Without an owner there is nothing to schedule, so the call does nothing.
void ComController::scheduleOwnerUpdate() {
    if (_owner != nullptr) {
        _owner->scheduleUpdate();
    }
}

void ComController::onEnter() {
    scheduleOwnerUpdate();
}

void ComController::onAdd() {
    scheduleOwnerUpdate();
}

void ComController::onExit() {}

void ComController::onRemove() {}

void ComController::update(float /*delta*/) {}

}  // namespace larkstudio
