#include "lark/actions/TargetedAction.h"

#include "lark/base/Log.h"
#include "lark/scene/Node.h"

namespace lark {

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    return createAutoreleased<TargetedAction>(&TargetedAction::initWithTarget, target, action);
}

TargetedAction::~TargetedAction() {
    if (_forcedTarget != nullptr) {
        _forcedTarget->release();
    }
    if (_action != nullptr) {
        _action->release();
    }
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action) {
    // Without an action there is nothing to run; also the usual result of
    // reversing or cloning an action that cannot be.
    if (action == nullptr) {
        log("TargetedAction::initWithTarget error: action is nullptr!");
        return false;
    }
    initWithDuration(action->getDuration());
    assignRetained(_forcedTarget, target);
    assignRetained(_action, action);
    innerActionsReplaced();
    return true;
}

void TargetedAction::setForcedTarget(Node* forcedTarget) {
    assignRetained(_forcedTarget, forcedTarget);
    // The inner action goes on with the new node from its start: the node
    // it was given before may go as soon as nothing holds it.
    innerActionsReplaced();
}

TargetedAction* TargetedAction::clone() const {
    return _action != nullptr ? create(_forcedTarget, _action->clone()) : nullptr;
}

TargetedAction* TargetedAction::reverse() const {
    return _action != nullptr ? create(_forcedTarget, _action->reverse()) : nullptr;
}

void TargetedAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_action != nullptr) {
        _action->startWithTarget(_forcedTarget);
    }
}

void TargetedAction::stop() {
    if (_action != nullptr) {
        _action->stop();
    }
}

void TargetedAction::update(float t) {
    // A node effect on a null forced target would dereference it.
    if (_action != nullptr && _forcedTarget != nullptr) {
        updateChild(_action, t);
    }
}

}  // namespace lark
