// The editor's render component: puts one render node (a sprite, a tile
// map, a particle system, an armature or a widget tree) under its owner.
// The node is given directly or built from an editor description of the
// component, which names the file to load; the owner adds it as a child when
// it enters the scene or takes the component, unless the node has a parent
// already.
//
// Registered with the object factory as "ComRender"; named "LKComRender".
// Main thread only.
#pragma once

#include <string>

#include "lark/scene/Component.h"

namespace lark {
class Node;
}  // namespace lark

namespace larkstudio {

struct ComponentDescription;
struct SceneComponentData;

class ComRender : public lark::Component {
public:
    // No render node.
    static ComRender* create();
    // The node (retained when not null) under the given name.
    static ComRender* create(lark::Node* node, const std::string& name);
    // The object factory's creator.
    static lark::Ref* createInstance();

    ComRender();
    ~ComRender() override;

    virtual lark::Node* getNode() const { return _render; }
    // Releases the old node and keeps the new one (null allowed).
    virtual void setNode(lark::Node* node);

    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    // Takes the render node out of the owner it was added to.
    void onRemove() override;
    // Reads a SceneComponentData: the class name, the name, the file data
    // (binary: child 4) and, for an armature, the action to play (binary:
    // child 6; JSON "selectedactionname"); then loads the file the
    // description names. False, keeping the current node, for a
    // description that names nothing loadable or a file that does not load.
    bool loadSettings(void* data) override;

private:
    void addToOwner();
    lark::Node* createSpriteFromSheet(const ComponentDescription& description, const std::string& plistPath);
    lark::Node* createFromFile(const ComponentDescription& description, const std::string& filePath,
                               const SceneComponentData& data);
    lark::Node* createArmature(const std::string& filePath, const SceneComponentData& data);

    lark::Node* _render = nullptr;
};

}  // namespace larkstudio
