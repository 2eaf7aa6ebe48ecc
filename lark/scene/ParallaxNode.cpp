/*
 * Moves children at their own fraction of this node's movement. An array of PointObject entries
 * runs beside the normal child list and holds the ratio and offset for each child added here;
 * adding and removing must keep the two in step. visit compares the node's summed position with
 * the one it last used and, when it differs, places the children again before the base class
 * visits them.
 */
#include "lark/scene/ParallaxNode.h"

#include <new>

#include "lark/base/Log.h"
#include "lark/scene/PointObject.h"

namespace lark {

namespace {

constexpr int64_t kInitialCapacity = 5;

Vec2 parallaxPosition(const Vec2& absolute, const PointObject* point) {
    const Vec2& ratio = point->getRatio();
    const Vec2& offset = point->getOffset();
    // The absolute position is subtracted because the child's position is relative to this node.
    // With absolute x 100, ratio 0.5 and offset 10 the result is -40, which puts the child at 60,
    // that is 100 * 0.5 + 10.
    return Vec2(absolute.x * ratio.x - absolute.x + offset.x, absolute.y * ratio.y - absolute.y + offset.y);
}

}  // namespace

ParallaxNode* ParallaxNode::create() {
    auto* node = new (std::nothrow) ParallaxNode();
    if (node != nullptr) {
        node->autorelease();
    }
    return node;
}

// An unlikely start position, so that the first visit places the children.
ParallaxNode::ParallaxNode()
    : _lastPosition(-100.0f, -100.0f), _parallaxArray(refArrayCreate(kInitialCapacity)) {}

ParallaxNode::~ParallaxNode() {
    if (_parallaxArray != nullptr) {
        refArrayFree(_parallaxArray);
    }
}

// The overloads without a ratio and an offset add nothing, since visit would have no entry to
// place the child by.
void ParallaxNode::addChild(Node* /*child*/) {
    log("ParallaxNode::addChild: use addChild with a ratio and an offset");
}

void ParallaxNode::addChild(Node* /*child*/, int32_t /*localZOrder*/) {
    log("ParallaxNode::addChild: use addChild with a ratio and an offset");
}

void ParallaxNode::addChild(Node* /*child*/, int32_t /*localZOrder*/, int32_t /*tag*/) {
    log("ParallaxNode::addChild: use addChild with a ratio and an offset");
}

void ParallaxNode::addChild(Node* /*child*/, int32_t /*localZOrder*/, const std::string& /*name*/) {
    log("ParallaxNode::addChild: use addChild with a ratio and an offset");
}

void ParallaxNode::addChild(Node* child, int32_t localZOrder, const Vec2& ratio, const Vec2& offset) {
    if (child == nullptr) {
        log("ParallaxNode::addChild: child is null");
        return;
    }
    // Checked first: a refused child must neither be moved nor keep an entry
    // that later visits would move.
    if (child->getParent() != nullptr) {
        log("ParallaxNode::addChild: child already has a parent");
        return;
    }
    PointObject* point = PointObject::create(ratio, offset);
    if (point == nullptr || _parallaxArray == nullptr) {
        log("ParallaxNode::addChild: out of memory");
        return;
    }
    point->setChild(child);
    refArrayAppendObjectWithResize(_parallaxArray, point);

    // Placed here because visit moves children only when the node's position has changed; a child
    // added to a node at rest would otherwise keep its old position.
    child->setPosition(parallaxPosition(absolutePosition(), point));
    Node::addChild(child, localZOrder, child->getName());

    if (child->getParent() != this) {
        // Refused by the base (the node itself or an ancestor).
        const int64_t index = refArrayGetIndexOfObject(_parallaxArray, point);
        if (index >= 0) {
            refArrayRemoveAt(_parallaxArray, index, true);
        }
    }
}

void ParallaxNode::removeChild(Node* child, bool cleanup) {
    if (_parallaxArray != nullptr) {
        for (int64_t i = 0; i < _parallaxArray->count; ++i) {
            auto* point = static_cast<PointObject*>(_parallaxArray->items[i]);
            // The entry goes before the base drops the child, so no entry is left pointing at a
            // removed one. One match is enough, as addChild refuses a child that already has a
            // parent. A child without an entry is still passed to the base.
            if (point->getChild() == child) {
                refArrayRemoveAt(_parallaxArray, i, true);
                break;
            }
        }
    }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (_parallaxArray != nullptr) {
        refArrayRemoveAll(_parallaxArray);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

// The node takes over the array and frees it later. Its items must be PointObjects with a child
// set, because visit casts and uses them unchecked.
void ParallaxNode::setParallaxArray(RefArray* array) {
    if (array == nullptr) {
        log("ParallaxNode::setParallaxArray: array is null");
        return;
    }
    // Without this return the array would be freed and then kept.
    if (array == _parallaxArray) {
        return;
    }
    if (_parallaxArray != nullptr) {
        refArrayFree(_parallaxArray);
    }
    _parallaxArray = array;
}

Vec2 ParallaxNode::absolutePosition() const {
    Vec2 position = _position;
    // Only positions are added up; rotation and scale of the ancestors play no part. Moving any
    // ancestor changes the sum, which is how visit notices it.
    for (const Node* node = _parent; node != nullptr; node = node->getParent()) {
        const Vec2& p = node->getPosition();
        position.x += p.x;
        position.y += p.y;
    }
    return position;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    const Vec2 position = absolutePosition();
    if (!position.equals(_lastPosition) && _parallaxArray != nullptr) {
        for (int64_t i = 0; i < _parallaxArray->count; ++i) {
            auto* point = static_cast<PointObject*>(_parallaxArray->items[i]);
            const Vec2 placed = parallaxPosition(position, point);
            point->getChild()->setPosition(placed.x, placed.y);
        }
        _lastPosition = position;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

}  // namespace lark
