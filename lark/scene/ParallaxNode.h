// A node that moves each child by its own ratio of the node's movement.
//
// Layered backgrounds scroll at different speeds: when the node (or any
// ancestor) moves by d, a child of ratio r moves on screen by d x r, and sits
// at absolute position x ratio + offset in the world. Children are added
// with a ratio and an offset; the plain addChild overloads add nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/RefArray.h"
#include "lark/base/math/Vec2.h"
#include "lark/scene/Node.h"

namespace lark {

class ParallaxNode : public Node {
public:
    static ParallaxNode* create();

    ParallaxNode();
    ~ParallaxNode() override;

    // Add nothing: a parallax child needs a ratio and an offset.
    void addChild(Node* child) override;
    void addChild(Node* child, int32_t localZOrder) override;
    void addChild(Node* child, int32_t localZOrder, int32_t tag) override;
    void addChild(Node* child, int32_t localZOrder, const std::string& name) override;
    // Places the child at once and adds it under its own name. A null child
    // and one the node cannot adopt are refused with a log line.
    void addChild(Node* child, int32_t localZOrder, const Vec2& ratio, const Vec2& offset);

    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // One retained lark::PointObject per child, in order of addition.
    RefArray* getParallaxArray() { return _parallaxArray; }
    const RefArray* getParallaxArray() const { return _parallaxArray; }
    // Takes ownership of the array (the old one is freed); null is refused.
    void setParallaxArray(RefArray* array);

protected:
    // The node's position plus those of all its ancestors.
    Vec2 absolutePosition() const;

    Vec2 _lastPosition;
    RefArray* _parallaxArray;
};

}  // namespace lark
