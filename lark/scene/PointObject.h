// One child's entry in a parallax node: its ratio of the node's movement,
// its offset, and the child itself (not retained: the parallax node's child
// list owns it, and removing the child drops this entry).
#pragma once

#include "lark/base/Ref.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class Node;

class PointObject : public Ref {
public:
    // Autoreleased, with a null child.
    static PointObject* create(const Vec2& ratio, const Vec2& offset);

    PointObject(const Vec2& ratio, const Vec2& offset) : _ratio(ratio), _offset(offset) {}

    const Vec2& getRatio() const { return _ratio; }
    void setRatio(const Vec2& ratio) { _ratio = ratio; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    Node* getChild() const { return _child; }
    void setChild(Node* child) { _child = child; }

private:
    Vec2 _ratio;
    Vec2 _offset;
    Node* _child = nullptr;
};

}  // namespace lark
