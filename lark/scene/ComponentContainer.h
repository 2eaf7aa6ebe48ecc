// The components of one node, by name.
//
// Owned by its node, which creates it on the first addComponent and deletes
// it when the node dies; not reference counted. Each held component is
// retained; names are unique within a container. The order in which the
// hooks reach the components is the hash map's, not the order of addition.
//
// A component's hook may add or remove components of the same container,
// even itself: the walks run over a retained snapshot, skip components that
// left meanwhile, and keep the owner alive while they run. Components added
// during a walk first take part in the next one. Main thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace lark {

class Component;
class Node;

class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    // Releases what is still held, without hooks: the node removes its
    // components properly before it deletes the container.
    ~ComponentContainer();

    // The component held under the name, or null.
    Component* get(const std::string& name) const;
    // False, changing nothing, for a null component or a name already held.
    bool add(Component* component);
    // False when nothing is held under the name.
    bool remove(const std::string& name);
    // Removes whichever component is held under this component's name.
    bool remove(Component* component);
    // Removes every component and stops the owner's per-frame update, which
    // adding a component started.
    void removeAll();
    // update(delta) on every held component, enabled or not.
    void visit(float delta);
    void onEnter();
    void onExit();
    // The owner's cleanup: each component's script side hears onRemove
    // (Component::onOwnerCleanup); the components stay held.
    void onOwnerCleanup();
    bool isEmpty() const { return _componentMap.empty(); }

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

private:
    // Calls `call` on each component of a retained copy of the held ones,
    // the owner kept alive, skipping those that left before their turn.
    template <typename Call>
    void forEachHeld(Call call);
    bool holds(const Component* component) const;

    std::unordered_map<std::string, Component*> _componentMap;
    Node* _owner;
};

}  // namespace lark
