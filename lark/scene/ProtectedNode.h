// A node with a second, protected child list.
//
// Composite controls keep their internal parts (background, label, scroll
// bar) as protected children, out of reach of the ordinary child operations,
// so user code that adds, enumerates or removes children cannot disturb them.
// Protected children are ordered by the same key as ordinary children and
// take part in visiting, the life cycle, the colour and opacity cascade and
// the camera mask, through the same walks as the ordinary children. Among
// negative Z the ordinary children are drawn first; among the rest the
// protected children are drawn first, whatever their Z.
//
// The order of the virtual operations below is fixed: derived classes and
// the generated script bindings append their own after the last one. Main
// thread only.
#pragma once

#include <cstdint>

#include "lark/base/Vector.h"
#include "lark/scene/Node.h"

namespace lark {

class ProtectedNode : public Node {
public:
    static ProtectedNode* create();

    ProtectedNode();
    ~ProtectedNode() override;

    // A null child, one that already has a parent, the node itself and its
    // ancestors are refused with a log line.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int32_t localZOrder);
    virtual void addProtectedChild(Node* child, int32_t localZOrder, int32_t tag);
    // First match in list order; null when none.
    virtual Node* getProtectedChildByTag(int32_t tag);
    // A node that is not a protected child of this node is left alone.
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int32_t tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int32_t localZOrder);
    virtual void sortAllProtectedChildren();

    // --- Node overrides
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    // Protected children always receive the displayed values, cascading or
    // not: they are parts of this node, not content placed in it.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(uint16_t mask, bool applyChildren = true) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    // A protected child changing its own Z order lands here through its
    // parent; it re-sorts the protected list instead of the ordinary one.
    void reorderChild(Node* child, int32_t localZOrder) override;

protected:
    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty;
};

}  // namespace lark
