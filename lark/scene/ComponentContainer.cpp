#include "lark/scene/ComponentContainer.h"

#include <algorithm>
#include <utility>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ScopedRetain.h"
#include "lark/scene/Component.h"
#include "lark/scene/Node.h"

namespace lark {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {
    _componentMap.max_load_factor(1.0f);
}

ComponentContainer::~ComponentContainer() {
    for (auto& entry : _componentMap) {
        entry.second->setOwner(nullptr);
        entry.second->release();
    }
}

Component* ComponentContainer::get(const std::string& name) const {
    const auto it = _componentMap.find(name);
    return it != _componentMap.end() ? it->second : nullptr;
}

bool ComponentContainer::add(Component* component) {
    if (component == nullptr) {
        log("ComponentContainer::add: the component is null");
        return false;
    }
    if (_componentMap.count(component->getName()) != 0) {
        log("ComponentContainer::add: a component named \"%s\" is already added",
            printableName(component->getName()).c_str());
        return false;
    }
    _componentMap.emplace(component->getName(), component);
    component->retain();
    component->setOwner(_owner);
    component->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name) {
    const auto it = _componentMap.find(name);
    if (it == _componentMap.end()) {
        return false;
    }
    Component* component = it->second;
    _componentMap.erase(it);
    // Nothing of the container is touched from here on: the hook may end the
    // owner, and the container with it.
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
    return true;
}

bool ComponentContainer::remove(Component* component) {
    if (component == nullptr) {
        log("ComponentContainer::remove: the component is null");
        return false;
    }
    // A copy: the name may be destroyed with the removed component.
    const std::string name = component->getName();
    return remove(name);
}

void ComponentContainer::removeAll() {
    if (_componentMap.empty()) {
        return;
    }
    Node* owner = _owner;
    // The hooks may release the last other reference to the owner.
    const ScopedRetain guard(owner);
    // Taken out first, so that hooks adding or removing components work on
    // the container as it will be afterwards.
    std::unordered_map<std::string, Component*> removed;
    removed.swap(_componentMap);
    _componentMap.max_load_factor(1.0f);
    for (auto& entry : removed) {
        entry.second->onRemove();
        entry.second->setOwner(nullptr);
        entry.second->release();
    }
    // A component a hook added meanwhile still needs the update.
    if (_componentMap.empty() && owner != nullptr) {
        owner->unscheduleUpdate();
    }
}

template <typename Call>
void ComponentContainer::forEachHeld(Call call) {
    const ScopedRetain guard(_owner);
    std::vector<Component*> snapshot;
    snapshot.reserve(_componentMap.size());
    for (const auto& entry : _componentMap) {
        entry.second->retain();
        snapshot.push_back(entry.second);
    }
    for (Component* component : snapshot) {
        if (holds(component)) {
            call(component);
        }
    }
    for (Component* component : snapshot) {
        component->release();
    }
}

void ComponentContainer::visit(float delta) {
    if (_componentMap.empty()) {
        return;
    }
    forEachHeld([delta](Component* component) { component->update(delta); });
}

void ComponentContainer::onEnter() {
    forEachHeld([](Component* component) { component->onEnter(); });
}

void ComponentContainer::onExit() {
    forEachHeld([](Component* component) { component->onExit(); });
}

void ComponentContainer::onOwnerCleanup() {
    forEachHeld([](Component* component) { component->onOwnerCleanup(); });
}

bool ComponentContainer::holds(const Component* component) const {
    const auto it = _componentMap.find(component->getName());
    if (it != _componentMap.end() && it->second == component) {
        return true;
    }
    // Only reached for a component that left, or one renamed while held.
    return std::any_of(_componentMap.begin(), _componentMap.end(),
                       [component](const auto& entry) { return entry.second == component; });
}

}  // namespace lark
