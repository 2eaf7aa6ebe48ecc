#include "lark/scene/Component.h"

#include "lark/base/ScriptEngineProtocol.h"

namespace lark {

Component* Component::create() {
    return createAutoreleased<Component>();
}

Component::Component()
    : _owner(nullptr),
      _enabled(true),
      _scriptType(ScriptEngineManager::getInstance()->installedScriptType()) {}

Component::~Component() = default;

bool Component::init() {
    return true;
}

void Component::setEnabled(bool enabled) {
    _enabled = enabled;
}

void Component::setName(const std::string& name) {
    _name = name;
}

void Component::setOwner(Node* owner) {
    _owner = owner;
}

// The script side learns of every hook; what it answers does not change the
// native behaviour, which the base component does not have.
void Component::update(float /*delta*/) {
    if (_scriptType == kScriptTypeJavascript) {
        ScriptEngineManager::sendComponentEventToScript(this, kComponentOnUpdate);
    }
}

bool Component::loadSettings(void* /*data*/) {
    return true;
}

void Component::onEnter() {
    if (_scriptType == kScriptTypeJavascript) {
        ScriptEngineManager::sendComponentEventToScript(this, kComponentOnEnter);
    }
}

void Component::onExit() {
    if (_scriptType == kScriptTypeJavascript) {
        ScriptEngineManager::sendComponentEventToScript(this, kComponentOnExit);
    }
}

void Component::onAdd() {
    if (_scriptType == kScriptTypeJavascript) {
        ScriptEngineManager::sendComponentEventToScript(this, kComponentOnAdd);
    }
}

void Component::onRemove() {
    if (_scriptType == kScriptTypeJavascript) {
        ScriptEngineManager::sendComponentEventToScript(this, kComponentOnRemove);
    }
}

}  // namespace lark
