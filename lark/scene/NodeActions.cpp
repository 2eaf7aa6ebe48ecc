// lark::Node's action operations: each forwards to the node's action
// manager with this node as the target. A node whose action manager was
// set to null runs and stops nothing.
#include "lark/base/Log.h"
#include "lark/scene/Action.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Node.h"

namespace lark {

Action* Node::runAction(Action* action) {
    if (action == nullptr) {
        log("Node::runAction: the action is null");
        return nullptr;
    }
    if (_actionManager == nullptr) {
        log("Node::runAction: the node has no action manager; the action does not run");
        return action;
    }
    // Paused until the node enters the running scene, whose onEnter resumes it.
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    if (_actionManager != nullptr) {
        _actionManager->removeAllActionsFromTarget(this);
    }
}

void Node::stopAction(Action* action) {
    if (_actionManager != nullptr) {
        _actionManager->removeAction(action);
    }
}

void Node::stopActionByTag(int32_t tag) {
    if (_actionManager != nullptr) {
        _actionManager->removeActionByTag(tag, this);
    }
}

void Node::stopAllActionsByTag(int32_t tag) {
    if (_actionManager != nullptr) {
        _actionManager->removeAllActionsByTag(tag, this);
    }
}

void Node::stopActionsByFlags(uint32_t flags) {
    if (flags != 0 && _actionManager != nullptr) {
        _actionManager->removeActionsByFlags(flags, this);
    }
}

Action* Node::getActionByTag(int32_t tag) {
    return _actionManager != nullptr ? _actionManager->getActionByTag(tag, this) : nullptr;
}

int64_t Node::getNumberOfRunningActions() const {
    return _actionManager != nullptr ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

int64_t Node::getNumberOfRunningActionsByTag(int32_t tag) const {
    return _actionManager != nullptr ? _actionManager->getNumberOfRunningActionsInTargetByTag(this, tag) : 0;
}

}  // namespace lark
