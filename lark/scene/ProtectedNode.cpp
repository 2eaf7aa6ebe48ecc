// lark::ProtectedNode: the protected child list, its part in visiting, the
// life cycle and the colour cascade. The list goes through Node's walks.
#include "lark/scene/ProtectedNode.h"

#include "lark/base/Log.h"
#include "lark/base/ScriptEngineProtocol.h"

namespace lark {

ProtectedNode* ProtectedNode::create() {
    return createAutoreleased<ProtectedNode>();
}

ProtectedNode::ProtectedNode() : _reorderProtectedChildDirty(false) {}

ProtectedNode::~ProtectedNode() {
    // Held past their removal, so that their last release goes through the
    // release queue rather than nesting inside this destructor.
    Vector<Node*> removed(_protectedChildren);
    // Resolves to this class's own version even when a derived object is being destroyed, since
    // the derived part is gone by now. The copy taken above keeps the children alive while the
    // list empties.
    removeAllProtectedChildrenWithCleanup(true);
    releaseChildList(removed);
    // Children that the callbacks added meanwhile.
    releaseChildList(_protectedChildren);
}

// --- the protected list

void ProtectedNode::addProtectedChild(Node* child) {
    if (child == nullptr) {
        log("ProtectedNode::addProtectedChild: child is null");
        return;
    }
    // The child's own Z order and tag are read here, which is why this overload tests for null
    // itself before passing the call on.
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int32_t localZOrder) {
    if (child == nullptr) {
        log("ProtectedNode::addProtectedChild: child is null");
        return;
    }
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int32_t localZOrder, int32_t tag) {
    runDeferredSteps(child);
    if (!canAdopt(child, "ProtectedNode::addProtectedChild")) {
        return;
    }
    if (_protectedChildren.empty()) {
        _protectedChildren.reserve(4);
    }
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    // Set while the child still has no parent, because canAdopt refuses one that has. After
    // setParent the same call would be routed back into this node's reorderChild.
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    child->updateOrderOfArrival();
    // Comes last, so that the child enters with its parent, Z order, tag, arrival number and place
    // in the list already settled.
    enterAddedChild(child);
}

// With duplicate tags the answer can change once the list is sorted: if A (Z 5, tag 7) was added
// before B (Z 1, tag 7), A is found first, but after the next sort B is.
Node* ProtectedNode::getProtectedChildByTag(int32_t tag) {
    for (Node* child : _protectedChildren) {
        if (child->getTag() == tag) {
            return child;
        }
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (isRemovableChild(_protectedChildren, child)) {
        detachChild(_protectedChildren, child, cleanup);
    }
}

// Removes one child per call, even when several share the tag. It goes through
// removeProtectedChild, so an override of that method also sees removals by tag.
void ProtectedNode::removeProtectedChildByTag(int32_t tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) {
        removeProtectedChild(child, cleanup);
    }
}

void ProtectedNode::removeAllProtectedChildren() {
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    detachAllChildren(_protectedChildren, cleanup);
}

void ProtectedNode::reorderProtectedChild(Node* child, int32_t localZOrder) {
    if (child == nullptr) {
        log("ProtectedNode::reorderProtectedChild: child is null");
        return;
    }
    _reorderProtectedChildDirty = true;
    // The new arrival number puts the child last among equals: with A, B and C all at Z 0,
    // reordering A to 0 gives B, C, A at the next sort.
    child->updateOrderOfArrival();
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::reorderChild(Node* child, int32_t localZOrder) {
    if (child == nullptr || !_protectedChildren.contains(child)) {
        Node::reorderChild(child, localZOrder);
        return;
    }
    _reorderProtectedChildDirty = true;
    child->updateOrderOfArrival();
    // The plain setter is needed here: setLocalZOrder on a child with a parent is what leads into
    // this method, so calling it again would recurse without end.
    child->_setLocalZOrder(localZOrder);
}

// Runs on each visible visit, so an unchanged list costs one test. Several additions or
// reorderings between two visits share a single sort.
void ProtectedNode::sortAllProtectedChildren() {
    if (!_reorderProtectedChildDirty) {
        return;
    }
    sortByLocalZOrderAndArrival(_protectedChildren);
    _reorderProtectedChildDirty = false;
}

// --- life cycle

void ProtectedNode::onEnter() {
    // A script handler that returns true replaces the whole step: neither the base part nor the
    // walk over the protected children runs. The other life cycle methods follow the same rule.
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnEnter)) {
        return;
    }
    // A callback that takes the node out of its tree ends the entering, as
    // for ordinary children: nothing would ever make them exit again.
    const Node* parentBefore = _parent;
    // Callbacks run during entering may drop the last outside reference, and _parent and the
    // protected list are still read afterwards. The release at the end balances this on the one
    // path that gets here.
    retain();
    Node::onEnter();
    if (_parent == parentBefore) {
        walkChildren(_protectedChildren, LifeStep::kEnter);
    }
    release();
}

void ProtectedNode::onEnterTransitionDidFinish() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnEnterTransitionDidFinish)) {
        return;
    }
    Node::onEnterTransitionDidFinish();
    walkChildren(_protectedChildren, LifeStep::kEnterTransitionDidFinish);
}

void ProtectedNode::onExitTransitionDidStart() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnExitTransitionDidStart)) {
        return;
    }
    Node::onExitTransitionDidStart();
    walkChildren(_protectedChildren, LifeStep::kExitTransitionDidStart);
}

void ProtectedNode::onExit() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnExit)) {
        return;
    }
    Node::onExit();
    walkChildren(_protectedChildren, LifeStep::kExit);
}

void ProtectedNode::cleanup() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnCleanup)) {
        return;
    }
    Node::cleanup();
    walkChildren(_protectedChildren, LifeStep::kCleanup);
}

// --- visiting

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden node also skips sorting, so its dirty flag stays set until a visit finds it
    // visible.
    if (!_visible) {
        return;
    }
    const uint32_t flags = beginVisit(parentTransform, parentFlags);
    sortAllChildren();
    // Both lists must be in order before the joint walk. With ordinary children at Z -1 and 0 and
    // protected ones at -5 and 3, the drawing order is ordinary -1, protected -5, protected 3,
    // ordinary 0.
    sortAllProtectedChildren();
    visitInDrawingOrder(renderer, flags, &_protectedChildren);
    endVisit();
}

// --- colour, opacity, camera mask

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    // The base call must come first, because it brings _displayedOpacity up to date before that
    // value is handed down.
    cascadeOpacityTo(_protectedChildren, _displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    cascadeColorTo(_protectedChildren, _displayedColor);
}

void ProtectedNode::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    // Full opacity stands in for the parent's share. The next updateDisplayedOpacity hands down
    // this node's displayed value again, as it does not ask whether cascading is on.
    cascadeOpacityTo(_protectedChildren, 255);
}

void ProtectedNode::disableCascadeColor() {
    Node::disableCascadeColor();
    cascadeColorTo(_protectedChildren, Color3B::WHITE);
}

void ProtectedNode::setCameraMask(uint16_t mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (applyChildren) {
        applyCameraMaskTo(_protectedChildren, mask);
    }
}

}  // namespace lark
