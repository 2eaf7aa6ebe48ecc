#include "lark/actions/ActionInstant.h"

#include "lark/base/Log.h"
#include "lark/base/ScriptEngineProtocol.h"

namespace lark {

ActionInstant* ActionInstant::clone() const {
    return nullptr;
}

ActionInstant* ActionInstant::reverse() const {
    return nullptr;
}

bool ActionInstant::isDone() const {
    return true;
}

void ActionInstant::step(float /*dt*/) {
    float progress = 1.0f;
    // Only actions built under the script host ask, and only while an engine
    // is still installed to answer.
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::getInstance()->getScriptEngine() != nullptr &&
        ScriptEngineManager::sendActionEventToScript(this, kActionUpdate, &progress)) {
        return;
    }
    update(progress);
}

void ActionInstant::update(float /*t*/) {}

Node* ActionInstant::startedTarget(const char* actionName) const {
    if (_target == nullptr) {
        log("%s::update error: the action has no target", actionName);
    }
    return _target;
}

}  // namespace lark
