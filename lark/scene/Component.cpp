#include "lark/scene/Component.h"

#include "lark/base/RefDestruction.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scene/Node.h"

namespace lark {

namespace {

// A component whose owner is being destroyed is detached without script:
// its hook would reach a node whose destruction has begun (a node's
// components' script sides hear onRemove when it is cleaned up, before that).
void sendToScript(Component* component, int32_t action) {
    Node* owner = component->getOwner();
    if (component->getScriptType() == kScriptTypeJavascript &&
        (owner == nullptr || !isBeingDestroyed(owner))) {
        ScriptEngineManager::sendComponentEventToScript(component, action);
    }
}

}  // namespace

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
    sendToScript(this, kComponentOnUpdate);
}

bool Component::loadSettings(void* /*data*/) {
    return true;
}

void Component::onEnter() {
    _scriptToldOfRemoval = false;
    sendToScript(this, kComponentOnEnter);
}

void Component::onExit() {
    sendToScript(this, kComponentOnExit);
}

void Component::onAdd() {
    _scriptToldOfRemoval = false;
    sendToScript(this, kComponentOnAdd);
}

void Component::onRemove() {
    if (_scriptToldOfRemoval) {
        _scriptToldOfRemoval = false;
        return;
    }
    sendToScript(this, kComponentOnRemove);
}

void Component::onOwnerCleanup() {
    if (_scriptToldOfRemoval) {
        return;
    }
    _scriptToldOfRemoval = true;
    sendToScript(this, kComponentOnRemove);
}

}  // namespace lark
