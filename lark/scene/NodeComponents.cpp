// lark::Node and its components: the container is created by the first
// addComponent and owned by the node; the node's life cycle and per-frame
// update reach the components through it (NodeLifecycle.cpp).
#include "lark/base/Log.h"
#include "lark/scene/Component.h"
#include "lark/scene/ComponentContainer.h"
#include "lark/scene/Node.h"

namespace lark {

bool Node::addComponent(Component* component) {
    if (component == nullptr) {
        log("Node::addComponent: the component is null");
        return false;
    }
    if (_componentContainer == nullptr) {
        _componentContainer = new ComponentContainer(this);
    }
    // Every call, even one the container refuses: the components are updated
    // from the node's own update.
    scheduleUpdate();
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer != nullptr && _componentContainer->remove(name);
}

bool Node::removeComponent(Component* component) {
    return _componentContainer != nullptr && _componentContainer->remove(component);
}

void Node::removeAllComponents() {
    if (_componentContainer != nullptr) {
        _componentContainer->removeAll();
    }
}

Component* Node::getComponent(const std::string& name) const {
    return _componentContainer != nullptr ? _componentContainer->get(name) : nullptr;
}

}  // namespace lark
