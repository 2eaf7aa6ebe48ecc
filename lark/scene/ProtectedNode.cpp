// lark::ProtectedNode: the protected child list, its part in visiting, the
// life cycle and the colour cascade.
#include "lark/scene/ProtectedNode.h"

#include <algorithm>

#include "lark/core/Director.h"
#include "lark/core/Log.h"
#include "lark/core/ScriptEngineProtocol.h"

namespace lark {

ProtectedNode* ProtectedNode::create() {
    return createAutoreleased<ProtectedNode>();
}

ProtectedNode::ProtectedNode() : _reorderProtectedChildDirty(false) {}

ProtectedNode::~ProtectedNode() {
    removeAllProtectedChildrenWithCleanup(true);
}

// --- the protected list

bool ProtectedNode::canAdoptProtected(const Node* child) const {
    if (child == nullptr) {
        log("ProtectedNode::addProtectedChild: child is null");
        return false;
    }
    if (child->getParent() != nullptr) {
        log("ProtectedNode::addProtectedChild: child already has a parent");
        return false;
    }
    for (const Node* node = this; node != nullptr; node = node->getParent()) {
        if (node == child) {
            log("ProtectedNode::addProtectedChild: a node cannot be added to itself or below itself");
            return false;
        }
    }
    return true;
}

bool ProtectedNode::isProtectedChild(const Node* child) const {
    return child != nullptr && child->getParent() == this &&
           _protectedChildren.contains(const_cast<Node*>(child));
}

bool ProtectedNode::isBeingRemoved(const Node* child) const {
    return std::find(_beingRemoved.begin(), _beingRemoved.end(), child) != _beingRemoved.end();
}

void ProtectedNode::addProtectedChild(Node* child) {
    if (child == nullptr) {
        log("ProtectedNode::addProtectedChild: child is null");
        return;
    }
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
    if (!canAdoptProtected(child)) {
        return;
    }
    if (_protectedChildren.empty()) {
        _protectedChildren.reserve(4);
    }
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    child->updateOrderOfArrival();

    if (_running) {
        // The child's own callbacks may remove it again; keep it alive and
        // skip what no longer applies.
        child->retain();
        child->onEnter();
        if (_isTransitionFinished && isProtectedChild(child)) {
            child->onEnterTransitionDidFinish();
        }
        child->release();
    }
    if (_cascadeColorEnabled) {
        updateCascadeColor();
    }
    if (_cascadeOpacityEnabled) {
        updateCascadeOpacity();
    }
}

Node* ProtectedNode::getProtectedChildByTag(int32_t tag) {
    for (Node* child : _protectedChildren) {
        if (child->getTag() == tag) {
            return child;
        }
    }
    return nullptr;
}

void ProtectedNode::exitProtectedChild(Node* child, bool cleanup) {
    _beingRemoved.push_back(child);
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    _beingRemoved.erase(std::find(_beingRemoved.begin(), _beingRemoved.end(), child));
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (_protectedChildren.empty() || !isProtectedChild(child) || isBeingRemoved(child)) {
        return;
    }
    child->retain();
    exitProtectedChild(child, cleanup);
    if (child->getParent() == this) {
        child->setParent(nullptr);
    }
    _protectedChildren.eraseObject(child);
    child->release();
}

void ProtectedNode::removeProtectedChildByTag(int32_t tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) {
        removeProtectedChild(child, cleanup);
    }
}

void ProtectedNode::removeAllProtectedChildren() {
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    // A retained snapshot: the callbacks may add or remove protected
    // children. Those removed meanwhile are skipped; those added meanwhile
    // stay listed.
    const Vector<Node*> snapshot(_protectedChildren);
    for (Node* child : snapshot) {
        if (!isProtectedChild(child) || isBeingRemoved(child)) {
            continue;
        }
        exitProtectedChild(child, cleanup);
        if (child->getParent() == this) {
            child->setParent(nullptr);
        }
    }
    if (_protectedChildren.equals(snapshot)) {
        _protectedChildren.clear();
        return;
    }
    for (Node* child : snapshot) {
        if (child->getParent() != this) {
            _protectedChildren.eraseObject(child);
        }
    }
}

void ProtectedNode::reorderProtectedChild(Node* child, int32_t localZOrder) {
    if (child == nullptr) {
        log("ProtectedNode::reorderProtectedChild: child is null");
        return;
    }
    _reorderProtectedChildDirty = true;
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
    child->_setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (!_reorderProtectedChildDirty) {
        return;
    }
    sortByLocalZOrderAndArrival(_protectedChildren);
    _reorderProtectedChildDirty = false;
}

// --- life cycle

void ProtectedNode::forEachProtectedChild(void (Node::*operation)()) {
    const Vector<Node*> snapshot(_protectedChildren);
    for (Node* child : snapshot) {
        if (isProtectedChild(child)) {
            (child->*operation)();
        }
    }
}

void ProtectedNode::onEnter() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnEnter)) {
        return;
    }
    // A callback that takes the node out of its tree ends the entering, as
    // for ordinary children: nothing would ever make them exit again.
    const Node* parentBefore = _parent;
    retain();
    Node::onEnter();
    if (_parent == parentBefore) {
        forEachProtectedChild(&Node::onEnter);
    }
    release();
}

void ProtectedNode::onEnterTransitionDidFinish() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnEnterTransitionDidFinish)) {
        return;
    }
    Node::onEnterTransitionDidFinish();
    forEachProtectedChild(&Node::onEnterTransitionDidFinish);
}

void ProtectedNode::onExitTransitionDidStart() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnExitTransitionDidStart)) {
        return;
    }
    Node::onExitTransitionDidStart();
    forEachProtectedChild(&Node::onExitTransitionDidStart);
}

void ProtectedNode::onExit() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnExit)) {
        return;
    }
    Node::onExit();
    forEachProtectedChild(&Node::onExit);
}

void ProtectedNode::cleanup() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnCleanup)) {
        return;
    }
    Node::cleanup();
    forEachProtectedChild(&Node::cleanup);
}

// --- visiting

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    sortAllChildren();
    sortAllProtectedChildren();
    // The sizes are read on every step: a child's draw must not be able to
    // walk past the end of a list it shortened.
    std::size_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    std::size_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        if (child->getLocalZOrder() >= 0) {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }
    for (; j < _protectedChildren.size(); ++j) {
        _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }

    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// --- colour, opacity, camera mask

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    for (Node* child : _protectedChildren) {
        child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    for (Node* child : _protectedChildren) {
        child->updateDisplayedColor(_displayedColor);
    }
}

void ProtectedNode::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    for (Node* child : _protectedChildren) {
        child->updateDisplayedOpacity(255);
    }
}

void ProtectedNode::disableCascadeColor() {
    Node::disableCascadeColor();
    for (Node* child : _protectedChildren) {
        child->updateDisplayedColor(Color3B::WHITE);
    }
}

void ProtectedNode::setCameraMask(uint16_t mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (applyChildren) {
        for (Node* child : _protectedChildren) {
            child->setCameraMask(mask, true);
        }
    }
}

}  // namespace lark
