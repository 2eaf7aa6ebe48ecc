#include "lark/actions/ActionManager.h"

namespace lark {

// No action type exists yet, so there is nothing to step, pause or drop:
// these stay empty until actions can be added.

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() = default;

void ActionManager::update(float /*dt*/) {}

void ActionManager::pauseTarget(Node* /*target*/) {}

void ActionManager::resumeTarget(Node* /*target*/) {}

void ActionManager::removeAllActionsFromTarget(Node* /*target*/) {}

}  // namespace lark
