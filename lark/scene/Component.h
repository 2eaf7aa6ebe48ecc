// A named piece of behaviour attached to a node.
//
// A component learns when its node's container adds or removes it, when the
// node enters or leaves the running scene, and is updated every frame while
// attached. Derived components (editor components, the layout component,
// physics bodies, script-backed components) replace the hooks they need; the
// base hooks hand the event to the script engine when the component was
// built under the JavaScript host. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/Ref.h"

namespace lark {

class Node;

class Component : public Ref {
public:
    static Component* create();

    Component();

    // The order of the virtual operations is fixed: derived components and
    // the generated script bindings rely on it.
    ~Component() override;
    virtual bool init();
    // A user flag only: the container updates disabled components too.
    virtual void setEnabled(bool enabled);
    // The key under which a container holds the component; rename a
    // component only while it is detached.
    virtual void setName(const std::string& name);
    // Not retained.
    virtual void setOwner(Node* owner);
    virtual void update(float delta);
    // Reads the component's settings from an editor data record; the base
    // component has none and accepts any record.
    virtual bool loadSettings(void* data);
    virtual void onEnter();
    virtual void onExit();
    virtual void onAdd();
    virtual void onRemove();

    const std::string& getName() const { return _name; }
    Node* getOwner() const { return _owner; }
    bool isEnabled() const { return _enabled; }
    // Kind of script engine installed when the component was built (0: none).
    int32_t getScriptType() const { return _scriptType; }

    // The owner is being cleaned up (it left the tree for good, or its scene
    // is replaced): the script side hears onRemove now, while the node is
    // whole, and not again when the node is destroyed or the component is
    // removed. The component stays attached, so a node put back in a scene
    // keeps its behaviour (a physics body, a layout); entering again
    // re-arms the script onRemove. Native hooks are not called.
    void onOwnerCleanup();

protected:
    Node* _owner;
    std::string _name;
    bool _enabled;
    int32_t _scriptType;

private:
    // Set once the script side heard onRemove for this attachment.
    bool _scriptToldOfRemoval = false;

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
};

}  // namespace lark
