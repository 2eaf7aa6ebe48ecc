// lark::Node: construction, the child list and its order, lookup by tag,
// name and path, insertion and removal.
#include "lark/scene/Node.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/ChildReleaseQueue.h"
#include "lark/scene/ComponentContainer.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/NodeTreeBounds.h"
#include "lark/scene/Scene.h"

namespace lark {

namespace {

// Shared by every node; wraps silently after 2^32 stamps.
uint32_t s_globalOrderOfArrival = 0;

int32_t installedScriptType() {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    return engine != nullptr ? static_cast<int32_t>(engine->scriptType()) : 0;
}

std::size_t hashOf(const std::string& text) {
    return std::hash<std::string>()(text);
}

// Keeps a node and the ancestors it has now alive across a change of its
// children: the hooks the change runs may take any of them out of the tree,
// while an operation of theirs that reached this node is still under way
// (an override that hands the child on to a container it holds, and goes on
// afterwards).
class LineageHold {
public:
    explicit LineageHold(Node* node) {
        for (Node* held = node; held != nullptr; held = held->getParent()) {
            if (ScopedRetain::hold(held) == nullptr) {
                continue;
            }
            if (_count < kInline) {
                _inline[_count++] = held;
            } else {
                _deeper.push_back(held);
            }
        }
    }
    ~LineageHold() {
        for (std::size_t i = 0; i < _count; ++i) {
            ScopedRetain::letGo(_inline[i]);
        }
        for (Node* held : _deeper) {
            ScopedRetain::letGo(held);
        }
    }
    LineageHold(const LineageHold&) = delete;
    LineageHold& operator=(const LineageHold&) = delete;

private:
    // Deep enough for most trees without an allocation.
    static constexpr std::size_t kInline = 16;
    Node* _inline[kInline];
    std::size_t _count = 0;
    std::vector<Node*> _deeper;
};

}  // namespace

Node* Node::create() {
    return createAutoreleased<Node>();
}

Node::Node()
    : _visible(true),
      _reorderChildDirty(false),
      _transformUpdated(true),
      _contentSizeDirty(true),
      _usingNormalizedPosition(false),
      _normalizedPositionDirty(false),
      _transformDirty(true),
      _inverseDirty(true),
      _additionalTransformDirty(false),
      _ignoreAnchorPointForPosition(false),
      _recursiveDirty(false),
      _cameraMask(1),
      _localZOrder(0),
      _globalZOrder(0.0f),
      _rotationX(0.0f),
      _rotationY(0.0f),
      _rotationZ_X(0.0f),
      _rotationZ_Y(0.0f),
      _scaleX(1.0f),
      _scaleY(1.0f),
      _scaleZ(1.0f),
      _positionZ(0.0f),
      _skewX(0.0f),
      _skewY(0.0f),
      _director(Director::getInstance()),
      _glProgramState(nullptr),
      _additionalTransform(nullptr),
      _localZOrderAndArrival(0),
      _parent(nullptr),
      _tag(-1),
      _hashOfName(hashOf(std::string())),
      _userData(nullptr),
      _userObject(nullptr),
      _scheduler(_director->getScheduler()),
      _actionManager(_director->getActionManager()),
      _eventDispatcher(_director->getEventDispatcher()),
      _running(false),
      _isTransitionFinished(false),
      _updateScriptHandler(0),
      _scriptType(installedScriptType()),
      _componentContainer(nullptr),
      _displayedOpacity(255),
      _realOpacity(255),
      _displayedColor(Color3B::WHITE),
      _realColor(Color3B::WHITE),
      _cascadeColorEnabled(false),
      _cascadeOpacityEnabled(false),
      _physicsBody(nullptr),
      _passage(Passage::kNone),
      _deferredSteps(0) {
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
    if (_lifeFlag) {
        *_lifeFlag = false;
    }
    if (_updateScriptHandler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->releaseScriptHandler(_updateScriptHandler);
        }
        _updateScriptHandler = 0;
    }
    if (_userObject != nullptr) {
        _userObject->release();
        _userObject = nullptr;
    }
    if (_glProgramState != nullptr) {
        letGoOfGLProgramState();
    }

    // Children outlive their parent only through other owners; none may keep
    // a pointer back to this node. They get no exit or cleanup.
    for (Node* child : _children) {
        child->_parent = nullptr;
    }

    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    if (_actionManager != nullptr) {
        _actionManager->removeAllActionsFromTarget(this);
    }
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
    }
    if (_actionManager != nullptr) {
        _actionManager->release();
    }
    if (_scheduler != nullptr) {
        _scheduler->release();
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
    }
    delete[] _additionalTransform;
    _additionalTransform = nullptr;

    // In list order, from one loop shared by the whole dying tree.
    releaseChildList(_children);
}

std::string Node::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Node | Tag = %d", _tag);
    return text;
}

// --- Z order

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
    sortByLocalZOrderAndArrival(_children);
    _reorderChildDirty = false;
}

void Node::sortByLocalZOrderAndArrival(Vector<Node*>& nodes) {
    std::sort(nodes.begin(), nodes.end(), [](const Node* a, const Node* b) {
        return a->_localZOrderAndArrival < b->_localZOrderAndArrival;
    });
}

// --- adding children

void Node::addChild(Node* child) {
    if (child != nullptr) {
        addChildInternal(child, child->getLocalZOrder(), 0, child->getName(), false);
    } else {
        log("Node::addChild: child is null");
    }
}

void Node::addChild(Node* child, int32_t localZOrder) {
    if (child != nullptr) {
        addChildInternal(child, localZOrder, 0, child->getName(), false);
    } else {
        log("Node::addChild: child is null");
    }
}

void Node::addChild(Node* child, int32_t localZOrder, int32_t tag) {
    if (child != nullptr) {
        addChildInternal(child, localZOrder, tag, std::string(), true);
    } else {
        log("Node::addChild: child is null");
    }
}

void Node::addChild(Node* child, int32_t localZOrder, const std::string& name) {
    if (child != nullptr) {
        addChildInternal(child, localZOrder, 0, name, false);
    } else {
        log("Node::addChild: child is null");
    }
}

bool Node::canAdopt(const Node* child, const char* operation) const {
    if (child == nullptr) {
        log("%s: child is null", operation);
        return false;
    }
    if (child->_parent != nullptr) {
        log("%s: child already has a parent", operation);
        return false;
    }
    // One walk up finds both the level this node is at and a cycle: an
    // ancestor (or the node itself) as a child would make the tree walks
    // endless and the references never drop. A child without a parent can
    // be an ancestor only as the root, so the walk costs the depth, never
    // the size of the tree.
    std::size_t level = 0;
    for (const Node* node = this; node != nullptr && level <= kMaxNodeTreeDepth; node = node->_parent) {
        if (node == child) {
            log("%s: a node cannot be added to itself or below itself", operation);
            return false;
        }
        ++level;
    }
    // The child's whole subtree is measured: a leaf costs one step.
    const std::size_t levels = subtreeLevels(child, kMaxNodeTreeDepth);
    if (level + levels > kMaxNodeTreeDepth) {
        log("%s: the child's subtree would end %zu levels deep; a tree holds at most %zu levels", operation,
            level + levels, kMaxNodeTreeDepth);
        return false;
    }
    return true;
}

void Node::addChildInternal(Node* child, int32_t localZOrder, int32_t tag, const std::string& name,
                            bool setTag) {
    runDeferredSteps(child);
    if (!canAdopt(child, "Node::addChild")) {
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
    } else {
        child->setName(name);
    }
    child->setParent(this);
    child->updateOrderOfArrival();
    enterAddedChild(child);
}

void Node::enterAddedChild(Node* child) {
    if (_running) {
        enterAdoptedChild(child, _isTransitionFinished);
    }
    if (_cascadeColorEnabled) {
        updateCascadeColor();
    }
    if (_cascadeOpacityEnabled) {
        updateCascadeOpacity();
    }
}

void Node::enterAdoptedChild(Node* child, bool transitionFinished) {
    const LineageHold hold(this);
    const ScopedRetain held(child);
    const uint8_t ran = enterChild(child);
    // Told that the transition finished only when it entered and stayed: its
    // entering may have been cut short by an exit, or taken it elsewhere.
    if (transitionFinished && (ran & kDeferredEnterTransitionDidFinish) == 0 && _running &&
        child->_parent == this && child->_passage != Passage::kLeaving) {
        child->onEnterTransitionDidFinish();
    }
}

uint8_t Node::enterChild(Node* child) {
    const Passage outer = child->_passage;
    child->_passage = Passage::kEntering;
    child->onEnter();
    child->_passage = outer;
    return runDeferredSteps(child);
}

uint8_t Node::runDeferredSteps(Node* node) {
    if (node == nullptr || node->_deferredSteps == 0) {
        return 0;
    }
    const ScopedRetain held(node);
    const uint8_t steps = node->_deferredSteps;
    node->_deferredSteps = 0;
    if ((steps & kDeferredExitSteps) == 0) {
        if ((steps & kDeferredEnterTransitionDidFinish) != 0) {
            node->onEnterTransitionDidFinish();
        }
        if ((steps & kDeferredCleanup) != 0) {
            node->cleanup();
        }
        return steps;
    }
    const Passage outer = node->_passage;
    node->_passage = Passage::kLeaving;
    if ((steps & kDeferredExitTransitionDidStart) != 0) {
        node->onExitTransitionDidStart();
    }
    if ((steps & kDeferredExit) != 0) {
        node->onExit();
    }
    if ((steps & kDeferredCleanup) != 0) {
        node->cleanup();
    }
    node->_passage = outer;
    return steps;
}

// --- removing children

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent != nullptr) {
        _parent->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    if (isRemovableChild(_children, child)) {
        detachChild(_children, child, cleanup);
    }
}

void Node::removeChildByTag(int32_t tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

bool Node::isRemovableChild(const Vector<Node*>& children, const Node* child) const {
    // A child that a removal under way is taking out is done with: a
    // callback removing it again must not make it exit twice.
    return child != nullptr && child->_parent == this && child->_passage != Passage::kLeaving &&
           !children.empty() && children.contains(const_cast<Node*>(child));
}

void Node::detachChild(Vector<Node*>& children, Node* child, bool cleanup) {
    const LineageHold hold(this);
    // Held only through its own hooks: once unlisted, a child nothing else
    // holds goes at once, as one removed outside any hook does.
    child->retain();
    exitRemovedChild(child, cleanup);
    unlistChild(children, child, this);
    child->release();
}

void Node::exitRemovedChild(Node* child, bool cleanup) {
    if (child->_passage == Passage::kEntering) {
        // It finishes entering first (it is running then), and exits as the
        // removal makes it right after.
        child->_deferredSteps |= kDeferredExitSteps | (cleanup ? kDeferredCleanup : 0);
        return;
    }
    child->_passage = Passage::kLeaving;
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    child->_passage = Passage::kNone;
}

void Node::unlistChild(Vector<Node*>& children, Node* child, const Node* parent) {
    if (child->_parent == parent) {
        child->setParent(nullptr);
    }
    const std::ptrdiff_t index = children.getIndex(child);
    if (index >= 0) {
        children.erase(static_cast<std::size_t>(index));
    }
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    detachAllChildren(_children, cleanup);
}

void Node::detachAllChildren(Vector<Node*>& children, bool cleanup) {
    const LineageHold hold(this);
    // A retained snapshot: the callbacks may add or remove children. Those
    // removed meanwhile are skipped; those added meanwhile stay listed.
    const Vector<Node*> snapshot(children);
    for (Node* child : snapshot) {
        if (child->_parent != this || child->_passage == Passage::kLeaving) {
            continue;
        }
        exitRemovedChild(child, cleanup);
        if (child->_parent == this) {
            child->setParent(nullptr);
        }
    }
    if (children.size() == snapshot.size() &&
        std::equal(children.begin(), children.end(), snapshot.begin())) {
        children.clear();
        return;
    }
    // The callbacks changed the list: keep the children that are still this
    // node's, each at its latest place (one removed above and added back
    // meanwhile is listed twice).
    std::unordered_set<const Node*> kept;
    for (std::size_t i = children.size(); i-- > 0;) {
        const Node* child = children.at(i);
        if (child->_parent != this || !kept.insert(child).second) {
            children.erase(i);
        }
    }
}

void Node::releaseChildList(Vector<Node*>& children) {
    for (Node* child : children) {
        if (child->_parent == this) {
            child->_parent = nullptr;
        }
    }
    ChildReleaseQueue::releaseChildren(children);
}

// --- lookup

Node* Node::getChildByTag(int32_t tag) const {
    for (Node* child : _children) {
        if (child->_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    const std::size_t hash = hashOf(name);
    for (Node* child : _children) {
        if (child->_hashOfName == hash && child->_name == name) {
            return child;
        }
    }
    return nullptr;
}

void Node::setParent(Node* parent) {
    _parent = parent;
    if (parent != nullptr) {
        _letGo = false;
    }
    markTransformDirty();
}

void Node::onParkedUnowned() {
    _letGo = true;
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

void Node::setName(const std::string& name) {
    _name = name;
    _hashOfName = hashOf(name);
}

void Node::setUserObject(Ref* userObject) {
    if (userObject != nullptr) {
        userObject->retain();
    }
    if (_userObject != nullptr) {
        _userObject->release();
    }
    _userObject = userObject;
}

std::shared_ptr<const bool> Node::getLifeFlag() {
    if (!_lifeFlag) {
        _lifeFlag = std::make_shared<bool>(true);
    }
    return _lifeFlag;
}

}  // namespace lark
