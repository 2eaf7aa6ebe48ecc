// lark::Sprite inside a SpriteBatchNode: joining and leaving the batch, the
// quad in batch space, the dirty marks the transform setters leave, and
// children, whose quads the batch keeps beside the sprite's.
#include "lark/base/Log.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/scene/SpriteGeometry.h"

namespace lark {

// --- joining and leaving

void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
    // The pointer is kept without a retain here. A non-null batch node switches the sprite to
    // batched drawing, and null takes it back to drawing itself.
    _batchNode = batchNode;
    if (batchNode != nullptr) {
        _renderMode = RenderMode::BATCHED_QUAD;
        // A placeholder until updateBatchedQuad computes the real transform; children multiply by
        // this value, so it must be valid from the start.
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = batchNode->getTextureAtlas();
        // The batch places the unstretched texture rect: the offset must
        // not keep a stretch the sprite had while drawing itself.
        rebuildGeometry();
        return;
    }
    _atlasIndex = kIndexNotInitialized;
    _textureAtlas = nullptr;
    // Both marks go together. If _recursiveDirty stayed set, markTransformChanged would return
    // early and the next transform change would go unnoticed.
    _recursiveDirty = false;
    setDirty(false);
    // Drawing itself again: the quad (or nine-slice) in its own space,
    // mapped on its own texture.
    if (_renderMode == RenderMode::BATCHED_QUAD) {
        resumeOwnMode();
        computeStretchFactor();
        rebuildGeometry();
        updateColor();
    }
}

// --- the quad in batch space

void Sprite::updateTransform() {
    // A child's quad is built from its parent's _transformToBatch and _shouldBeHidden, so this
    // sprite settles its own before the Node part runs.
    if (_batchNode != nullptr && isDirty()) {
        updateBatchedQuad();
    }
    Node::updateTransform();
}

// Rebuilds the quad from the local transform and the parent sprite's results. Hiding passes down:
// an invisible sprite sets _shouldBeHidden, and a child that reads it hides too, whatever its own
// _visible says.
void Sprite::updateBatchedQuad() {
    if (!_visible) {
        _shouldBeHidden = true;
    } else {
        Sprite* parentSprite =
            _parent != nullptr && _parent != _batchNode ? dynamic_cast<Sprite*>(_parent) : nullptr;
        // Directly below the batch, or without a sprite parent, the local transform already is the
        // transform to batch space.
        if (parentSprite == nullptr) {
            _shouldBeHidden = false;
            _transformToBatch = getNodeToParentTransform();
        } else if (parentSprite->_shouldBeHidden) {
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            // The child's transform applies first, then the parent's. If the parent only moves by
            // (100, 50) and the child only by (10, 5), the product moves by (110, 55).
            _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();
        }
    }
    if (_shouldBeHidden) {
        // A hidden sprite keeps its place in the atlas. Its corners collapse to one point, so it
        // covers no pixels and no other quad has to move.
        sprite_geometry::setCorners(&_quad, 0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        sprite_geometry::setTransformedCorners(&_quad, _transformToBatch, _offsetPosition, _rect.size,
                                               _positionZ);
        // Flips act only through the texture coordinates.
        setQuadTexCoords(_rect);
    }
    // Without an atlas or a valid index the result stays in _quad only; a negative index must
    // never reach the atlas.
    if (_textureAtlas != nullptr && _atlasIndex >= 0) {
        _textureAtlas->updateQuad(&_quad, _atlasIndex);
    }
    // Clearing the marks lets the next setter pass the early return in markTransformChanged.
    _recursiveDirty = false;
    setDirty(false);
}

// --- dirty marks

void Sprite::markTransformChanged() {
    // A set mark means the sprites below were marked as well, so several setters called between
    // two updates walk the subtree only once.
    if (_recursiveDirty) {
        return;
    }
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty()) {
        markDirtyRecursively(true);
    }
}

void Sprite::markDirtyRecursively(bool value) {
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : _children) {
        // The walk goes down through sprites only; a child of another type ends it on that branch.
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            sprite->markDirtyRecursively(true);
        }
    }
}

// The transform setters that follow share this pattern: Node stores the value first, then the mark
// makes the next updateTransform rebuild the quad and those of the sprites below.
void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    markTransformChanged();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markTransformChanged();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markTransformChanged();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markTransformChanged();
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    markTransformChanged();
}

// The depth is written into the quad's corners, so it needs a rebuild just as a move does.
void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    markTransformChanged();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markTransformChanged();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markTransformChanged();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    markTransformChanged();
}

// Visibility counts as a transform change because hiding is done by collapsing the quad, and the
// sprites below take _shouldBeHidden from this one.
void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    markTransformChanged();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markTransformChanged();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markTransformChanged();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markTransformChanged();
}

void Sprite::setIgnoreAnchorPointForPosition(bool ignore) {
    Node::setIgnoreAnchorPointForPosition(ignore);
}

// --- children

bool Sprite::joinChildToBatch(Node* child) {
    // True means that the caller may go on with Node::addChild. Outside a batch there is nothing
    // to join, and a null child is left to Node.
    if (_renderMode != RenderMode::BATCHED_QUAD || _batchNode == nullptr || child == nullptr) {
        return true;
    }
    // The checks come before the batch is touched, so a refused child leaves no quad behind. The
    // one for sprites is also what makes the static_cast below valid.
    if (!canAdopt(child, "Sprite::addChild")) {
        return false;
    }
    if (!SpriteBatchNode::holdsOnlySprites(child)) {
        log("Sprite::addChild: a batched sprite takes only sprites (and sprites below them) as children");
        return false;
    }
    if (!_batchNode->appendChild(static_cast<Sprite*>(child))) {
        return false;
    }
    if (!_reorderChildDirty) {
        markReorderDirtyUpward();
    }
    return true;
}

void Sprite::addChild(Node* child) {
    // A child the batch refuses never reaches Node, which keeps the child list and the atlas in
    // step. The other overloads rely on the same test.
    if (joinChildToBatch(child)) {
        Node::addChild(child);
    }
}

void Sprite::addChild(Node* child, int32_t localZOrder) {
    if (joinChildToBatch(child)) {
        Node::addChild(child, localZOrder);
    }
}

void Sprite::addChild(Node* child, int32_t localZOrder, int32_t tag) {
    if (joinChildToBatch(child)) {
        Node::addChild(child, localZOrder, tag);
    }
}

void Sprite::addChild(Node* child, int32_t localZOrder, const std::string& name) {
    if (joinChildToBatch(child)) {
        Node::addChild(child, localZOrder, name);
    }
}

void Sprite::removeChild(Node* child, bool cleanup) {
    // The quad is taken out while the child is still in _children. A node that fails
    // isRemovableChild must not touch the atlas; Node::removeChild is called either way.
    if (_renderMode == RenderMode::BATCHED_QUAD && _batchNode != nullptr &&
        isRemovableChild(_children, child)) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (_renderMode == RenderMode::BATCHED_QUAD && _batchNode != nullptr) {
        // The quads leave the batch first, because Node's call empties the list this loop walks.
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                _batchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int32_t localZOrder) {
    // A sprite already marked skips the marking and the batch call, but Node still receives the
    // new z order.
    if (child != nullptr && _renderMode == RenderMode::BATCHED_QUAD && _batchNode != nullptr &&
        !_reorderChildDirty) {
        markReorderDirtyUpward();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    sortByLocalZOrderAndArrival(_children);
    // The sort goes down the tree, and each sprite below without a mark returns at once.
    if (_renderMode == RenderMode::BATCHED_QUAD) {
        for (Node* child : _children) {
            child->sortAllChildren();
        }
    }
    _reorderChildDirty = false;
}

// sortAllChildren stops at the first sprite without the mark. A change deep in the tree would
// never be sorted unless the sprites above it, up to the batch node, were marked too.
void Sprite::markReorderDirtyUpward() {
    if (_reorderChildDirty) {
        return;
    }
    _reorderChildDirty = true;
    for (Node* ancestor = _parent; ancestor != nullptr && ancestor != _batchNode;
         ancestor = ancestor->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(ancestor);
        if (sprite == nullptr) {
            break;
        }
        // The call climbs further by itself, so later turns of this loop find their sprites marked
        // and return at once.
        sprite->markReorderDirtyUpward();
    }
}

}  // namespace lark
