/*
 * Supplies the default behaviour that concrete actions override: step() and update() do nothing,
 * and clone() and reverse() return null. Targets are plain pointers set by startWithTarget();
 * separate retained references exist only after holdTargetsForScript().
 */
#include "lark/scene/Action.h"

#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/StringUtils.h"
#include "lark/scene/Node.h"

namespace lark {

Action::Action()
    : _originalTarget(nullptr),
      _target(nullptr),
      _tag(kInvalidTag),
      _flags(0),
      _scriptType(ScriptEngineManager::getInstance()->installedScriptType()) {}

Action::~Action() {
    assignRetained(_scriptTarget, static_cast<Node*>(nullptr));
    assignRetained(_scriptOriginalTarget, static_cast<Node*>(nullptr));
}

void Action::holdTargetsForScript() {
    assignRetained(_scriptTarget, _target);
    assignRetained(_scriptOriginalTarget, _originalTarget);
}

std::string Action::getDescription() const {
    return StringUtils::format("<Action | Tag = %d", _tag);
}

Action* Action::clone() const {
    return nullptr;
}

Action* Action::reverse() const {
    return nullptr;
}

// ActionManager::update() asks this after each step, so an action that keeps this default is
// stopped and removed after its first one.
bool Action::isDone() const {
    return true;
}

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

// The original target must survive, because ActionManager::removeAction() looks the action up by
// it.
void Action::stop() {
    _target = nullptr;
}

void Action::step(float /*dt*/) {}

void Action::innerActionsReplaced() {
    // Counted even when the action is not running, and before the restart, so code run by
    // startWithTarget() already sees the new version.
    ++_innerActionsVersion;
    if (_target != nullptr) {
        startWithTarget(_target);
    }
}

void Action::update(float /*t*/) {}

FiniteTimeAction* FiniteTimeAction::clone() const {
    return nullptr;
}

FiniteTimeAction* FiniteTimeAction::reverse() const {
    return nullptr;
}

}  // namespace lark
