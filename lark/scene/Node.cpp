#include "lark/scene/Node.h"

#include <algorithm>
#include <cstdio>

#include "lark/actions/ActionManager.h"
#include "lark/core/Director.h"
#include "lark/core/EventDispatcher.h"
#include "lark/core/Log.h"
#include "lark/core/Scheduler.h"
#include "lark/core/ScriptEngineProtocol.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Scene.h"

namespace lark {

namespace {

// Shared by every node; wraps silently after 2^32 stamps.
uint32_t s_globalOrderOfArrival = 0;

int32_t installedScriptType() {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    return engine != nullptr ? static_cast<int32_t>(engine->scriptType()) : 0;
}

}  // namespace

Node* Node::create() {
    return createAutoreleased<Node>();
}

Node::Node()
    : _localZOrderAndArrival(0),
      _localZOrder(0),
      _globalZOrder(0.0f),
      _transformUpdated(true),
      _parent(nullptr),
      _director(Director::getInstance()),
      _tag(-1),
      _scheduler(_director->getScheduler()),
      _actionManager(_director->getActionManager()),
      _eventDispatcher(_director->getEventDispatcher()),
      _running(false),
      _visible(true),
      _reorderChildDirty(false),
      _isTransitionFinished(false),
      _scriptType(installedScriptType()),
      _cameraMask(1) {
    if (_scheduler != nullptr) {
        _scheduler->retain();
    }
    if (_actionManager != nullptr) {
        _actionManager->retain();
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->retain();
    }
}

Node::~Node() {
    // Children outlive their parent only through other owners; none may keep
    // a pointer back to this node.
    for (Node* child : _children) {
        child->_parent = nullptr;
    }

    if (_actionManager != nullptr) {
        _actionManager->removeAllActionsFromTarget(this);
        _actionManager->release();
    }
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
    }
}

std::string Node::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Node | Tag = %d", _tag);
    return text;
}

void Node::setLocalZOrder(int32_t localZOrder) {
    if (getLocalZOrder() == localZOrder) {
        return;
    }
    _setLocalZOrder(localZOrder);
    if (_parent != nullptr) {
        _parent->reorderChild(this, localZOrder);
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->setDirtyForNode(this);
    }
}

void Node::_setLocalZOrder(int32_t localZOrder) {
    const uint64_t arrival = static_cast<uint64_t>(_localZOrderAndArrival) & 0xFFFFFFFFu;
    _localZOrderAndArrival =
        static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(localZOrder)) << 32) | arrival);
    _localZOrder = localZOrder;
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder == globalZOrder) {
        return;
    }
    _globalZOrder = globalZOrder;
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->setDirtyForNode(this);
    }
}

void Node::updateOrderOfArrival() {
    const uint64_t high = static_cast<uint64_t>(_localZOrderAndArrival) & 0xFFFFFFFF00000000u;
    _localZOrderAndArrival = static_cast<int64_t>(high | ++s_globalOrderOfArrival);
}

void Node::addChild(Node* child) {
    if (child == nullptr) {
        log("Node::addChild: child is null");
        return;
    }
    addChildInternal(child, child->getLocalZOrder(), 0, false);
}

void Node::addChild(Node* child, int32_t localZOrder) {
    if (child == nullptr) {
        log("Node::addChild: child is null");
        return;
    }
    addChildInternal(child, localZOrder, 0, false);
}

void Node::addChild(Node* child, int32_t localZOrder, int32_t tag) {
    if (child == nullptr) {
        log("Node::addChild: child is null");
        return;
    }
    addChildInternal(child, localZOrder, tag, true);
}

void Node::addChildInternal(Node* child, int32_t localZOrder, int32_t tag, bool setTag) {
    if (child->_parent != nullptr) {
        log("Node::addChild: child already has a parent");
        return;
    }
    if (_children.empty()) {
        _children.reserve(4);
    }
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->_setLocalZOrder(localZOrder);
    if (setTag) {
        child->setTag(tag);
    }
    child->setParent(this);
    child->updateOrderOfArrival();

    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent != nullptr) {
        _parent->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    if (_children.empty()) {
        return;
    }
    const std::ptrdiff_t index = _children.getIndex(child);
    if (index >= 0) {
        detachChild(child, static_cast<std::size_t>(index), cleanup);
    }
}

void Node::detachChild(Node* child, std::size_t index, bool cleanup) {
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
    _children.erase(index);
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    for (Node* child : _children) {
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) {
            child->cleanup();
        }
        child->setParent(nullptr);
    }
    _children.clear();
}

void Node::reorderChild(Node* child, int32_t localZOrder) {
    if (child == nullptr) {
        log("Node::reorderChild: child is null");
        return;
    }
    _reorderChildDirty = true;
    child->updateOrderOfArrival();
    child->_setLocalZOrder(localZOrder);
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    // Every stamp is unique, so the key alone orders siblings.
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        return a->_localZOrderAndArrival < b->_localZOrderAndArrival;
    });
    _reorderChildDirty = false;
}

bool Node::sendScriptEventBefore(int32_t action) {
    return _scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventToScript(this, action);
}

void Node::sendScriptEventAfter(int32_t action) {
    if (_scriptType == kScriptTypeSecondary) {
        ScriptEngineManager::sendNodeEventToScriptAlways(this, action);
    }
}

void Node::onEnter() {
    if (sendScriptEventBefore(kNodeOnEnter)) {
        return;
    }
    _isTransitionFinished = false;
    for (Node* child : _children) {
        child->onEnter();
    }
    // Children first: a node's listeners start once its whole subtree is in.
    resume();
    _running = true;
    sendScriptEventAfter(kNodeOnEnter);
}

void Node::onEnterTransitionDidFinish() {
    if (sendScriptEventBefore(kNodeOnEnterTransitionDidFinish)) {
        return;
    }
    _isTransitionFinished = true;
    for (Node* child : _children) {
        child->onEnterTransitionDidFinish();
    }
    sendScriptEventAfter(kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart() {
    if (sendScriptEventBefore(kNodeOnExitTransitionDidStart)) {
        return;
    }
    for (Node* child : _children) {
        child->onExitTransitionDidStart();
    }
    sendScriptEventAfter(kNodeOnExitTransitionDidStart);
}

void Node::onExit() {
    if (sendScriptEventBefore(kNodeOnExit)) {
        return;
    }
    pause();
    _running = false;
    for (Node* child : _children) {
        child->onExit();
    }
    sendScriptEventAfter(kNodeOnExit);
}

void Node::cleanup() {
    if (_scriptType == kScriptTypeSecondary) {
        ScriptEngineManager::sendNodeEventToScriptAlways(this, kNodeOnCleanup);
    } else if (sendScriptEventBefore(kNodeOnCleanup)) {
        return;
    }
    stopAllActions();
    unscheduleAllCallbacks();
    for (Node* child : _children) {
        child->cleanup();
    }
}

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!_children.empty()) {
        sortAllChildren();
        std::size_t i = 0;
        const std::size_t count = _children.size();
        for (; i < count; ++i) {
            Node* child = _children.at(i);
            if (child == nullptr || child->_localZOrder >= 0) {
                break;
            }
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera) {
            draw(renderer, _modelViewTransform, flags);
        }
        for (; i < count; ++i) {
            if (Node* child = _children.at(i)) {
                child->visit(renderer, _modelViewTransform, flags);
            }
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }

    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisitableByVisitingCamera()) {
        return parentFlags;
    }
    uint32_t flags = parentFlags;
    if (_transformUpdated) {
        flags |= FLAGS_TRANSFORM_DIRTY;
    }
    if ((flags & FLAGS_DIRTY_MASK) != 0) {
        // The node's own transform is the identity: it adds no position,
        // rotation or scale of its own to the parent's.
        _modelViewTransform = parentTransform;
    }
    _transformUpdated = false;
    return flags;
}

bool Node::isVisitableByVisitingCamera() const {
    const Camera* camera = Camera::getVisitingCamera();
    return camera == nullptr || (camera->getCameraFlag() & _cameraMask) != 0;
}

Scene* Node::getScene() const {
    if (_parent == nullptr) {
        return nullptr;
    }
    const Node* root = _parent;
    while (root->_parent != nullptr) {
        root = root->_parent;
    }
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) {
        return;
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
    }
    if (dispatcher != nullptr) {
        dispatcher->retain();
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->release();
    }
    _eventDispatcher = dispatcher;
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) {
        return;
    }
    if (_actionManager != nullptr) {
        _actionManager->removeAllActionsFromTarget(this);
    }
    if (actionManager != nullptr) {
        actionManager->retain();
    }
    if (_actionManager != nullptr) {
        _actionManager->release();
    }
    _actionManager = actionManager;
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) {
        return;
    }
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
    }
    if (scheduler != nullptr) {
        scheduler->retain();
    }
    if (_scheduler != nullptr) {
        _scheduler->release();
    }
    _scheduler = scheduler;
}

void Node::resume() {
    if (_scheduler != nullptr) {
        _scheduler->resumeTarget(this);
    }
    if (_actionManager != nullptr) {
        _actionManager->resumeTarget(this);
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->resumeEventListenersForTarget(this, false);
    }
}

void Node::pause() {
    if (_scheduler != nullptr) {
        _scheduler->pauseTarget(this);
    }
    if (_actionManager != nullptr) {
        _actionManager->pauseTarget(this);
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->pauseEventListenersForTarget(this, false);
    }
}

void Node::update(float /*dt*/) {}

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int32_t priority) {
    if (_scheduler != nullptr) {
        _scheduler->scheduleUpdate(this, priority, !_running);
    }
}

void Node::unscheduleUpdate() {
    if (_scheduler != nullptr) {
        _scheduler->unscheduleUpdate(this);
    }
}

void Node::unscheduleAllCallbacks() {
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
    }
}

void Node::stopAllActions() {
    if (_actionManager != nullptr) {
        _actionManager->removeAllActionsFromTarget(this);
    }
}

void Node::setCameraMask(uint16_t mask, bool applyChildren) {
    _cameraMask = mask;
    if (applyChildren) {
        for (Node* child : _children) {
            child->setCameraMask(mask, true);
        }
    }
}

}  // namespace lark
