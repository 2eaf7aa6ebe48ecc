// lark::Node over time: entering and leaving the running scene (with the
// script hooks), the per-frame visit, engine services, scheduling, shader
// state and the colour and opacity cascade.
//
// The life-cycle walks iterate a retained copy of the child list: a child's
// callback may add or remove siblings, which must neither invalidate the
// walk nor free a child while it is being called. Whoever calls a node's
// life-cycle operation holds the node for the call (the walks, the director,
// the script bindings), so a tree thousands of nodes deep enters on a stack
// of two frames per node.
#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Camera.h"
#include "lark/scene/ComponentContainer.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Node.h"

namespace lark {

namespace {

uint8_t cascaded(uint8_t real, uint8_t parent) {
    return static_cast<uint8_t>(static_cast<double>(real) * static_cast<double>(parent) / 255.0);
}

// The node's components told of its cleanup. An action a script onRemove
// ran (a fade as the node goes) would wait, paused, on a node that has left
// the scene, and keep it: the cleanup stops it, as it stopped the others,
// and says so. Kept out of line: cleanup recurses once per tree level, and
// its frame stays as small as it was.
__attribute__((noinline)) void tellComponentsOfCleanup(Node* node, ComponentContainer* components) {
    const ScopedRetain held(node);
    components->onOwnerCleanup();
    const int64_t started = node->getNumberOfRunningActions();
    if (started > 0) {
        log("Node::cleanup: %lld action%s run by a component's onRemove on node %u stopped: the node is "
            "leaving "
            "the running scene",
            static_cast<long long>(started), started == 1 ? "" : "s", node->_ID);
        node->stopAllActions();
    }
    node->unscheduleAllCallbacks();
}

}  // namespace

// --- script hooks

bool Node::sendScriptEventBefore(int32_t action) {
    return _scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventToScript(this, action);
}

void Node::sendScriptEventAfter(int32_t action) {
    if (_scriptType == kScriptTypeSecondary) {
        ScriptEngineManager::sendNodeEventToScriptAlways(this, action);
    }
}

// --- life cycle

void Node::walkChildren(const Vector<Node*>& children, LifeStep step) {
    static constexpr void (Node::*kOperations[])() = {&Node::onEnter, &Node::onEnterTransitionDidFinish,
                                                      &Node::onExitTransitionDidStart, &Node::onExit,
                                                      &Node::cleanup};
    static constexpr uint8_t kDeferred[] = {0, kDeferredEnterTransitionDidFinish,
                                            kDeferredExitTransitionDidStart, kDeferredExit, kDeferredCleanup};
    const auto index = static_cast<std::size_t>(step);
    const Vector<Node*> snapshot(children);
    for (Node* child : snapshot) {
        if (child->_parent != this || child->_passage == Passage::kLeaving) {
            continue;
        }
        if (child->_passage == Passage::kEntering) {
            if (step == LifeStep::kEnter) {
                // Entering again while still entering (this node left its
                // tree and came back meanwhile): the exit it was due is void.
                child->_deferredSteps &= static_cast<uint8_t>(~kDeferredExitSteps);
            } else {
                child->_deferredSteps |= kDeferred[index];
            }
        } else if (step == LifeStep::kEnter) {
            // enterChild, written out: a deep tree enters on as few frames
            // per node as possible.
            child->_passage = Passage::kEntering;
            child->onEnter();
            child->_passage = Passage::kNone;
            if (child->_deferredSteps != 0) {
                runDeferredSteps(child);
            }
        } else {
            (child->*kOperations[index])();
        }
    }
}

void Node::onEnter() {
    if (sendScriptEventBefore(kNodeOnEnter)) {
        return;
    }
    if (_onEnterCallback) {
        // A callback that takes the node out of its tree ends the entering:
        // a detached node must not be marked running.
        const Node* parentBefore = _parent;
        retain();
        _onEnterCallback();
        const bool left = _parent != parentBefore;
        release();
        if (left) {
            return;
        }
    }
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) {
        // Same rule for components: one that takes the node out of its tree
        // ends the entering.
        const Node* parentBefore = _parent;
        retain();
        _componentContainer->onEnter();
        const bool left = _parent != parentBefore;
        release();
        if (left) {
            return;
        }
    }
    _isTransitionFinished = false;
    walkChildren(_children, LifeStep::kEnter);
    // Children first: a node's listeners start once its whole subtree is in.
    resume();
    _running = true;
    sendScriptEventAfter(kNodeOnEnter);
}

void Node::onEnterTransitionDidFinish() {
    if (sendScriptEventBefore(kNodeOnEnterTransitionDidFinish)) {
        return;
    }
    if (_onEnterTransitionDidFinishCallback) {
        _onEnterTransitionDidFinishCallback();
    }
    _isTransitionFinished = true;
    walkChildren(_children, LifeStep::kEnterTransitionDidFinish);
    sendScriptEventAfter(kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart() {
    if (sendScriptEventBefore(kNodeOnExitTransitionDidStart)) {
        return;
    }
    if (_onExitTransitionDidStartCallback) {
        _onExitTransitionDidStartCallback();
    }
    walkChildren(_children, LifeStep::kExitTransitionDidStart);
    sendScriptEventAfter(kNodeOnExitTransitionDidStart);
}

void Node::onExit() {
    if (sendScriptEventBefore(kNodeOnExit)) {
        return;
    }
    if (_onExitCallback) {
        _onExitCallback();
    }
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) {
        _componentContainer->onExit();
    }
    pause();
    _running = false;
    walkChildren(_children, LifeStep::kExit);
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
    // The components' script sides hear onRemove with the node's cleanup,
    // last, while the node is whole: whatever the hook gives the node (a new
    // parent, an owner) is taken by a living object, and no script runs when
    // the node is destroyed (Component). The components themselves stay
    // attached, so a node put back keeps its physics body or layout. Without
    // components the walk is the last call, so a deep tree is cleaned up on
    // as few frames per node as before.
    if (_componentContainer == nullptr || _componentContainer->isEmpty()) {
        walkChildren(_children, LifeStep::kCleanup);
        return;
    }
    walkChildren(_children, LifeStep::kCleanup);
    tellComponentsOfCleanup(this, _componentContainer);
}

// --- visiting and drawing

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

void Node::draw() {
    draw(_director->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY);
}

void Node::visit() {
    const Mat4 parentTransform = _director->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    visit(_director->getRenderer(), parentTransform, FLAGS_TRANSFORM_DIRTY);
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const uint32_t flags = beginVisit(parentTransform, parentFlags);
    if (_children.empty()) {
        // A leaf (most sprites): only its own draw.
        if (isVisitableByVisitingCamera()) {
            draw(renderer, _modelViewTransform, flags);
        }
    } else {
        sortAllChildren();
        visitInDrawingOrder(renderer, flags, nullptr);
    }
    endVisit();
}

uint32_t Node::beginVisit(const Mat4& parentTransform, uint32_t parentFlags) {
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The director's push and load in one step: the director's model-view
    // stack is its renderer's.
    _director->getRenderer()->getMatrixStacks().modelView().push(_modelViewTransform);
    return flags;
}

void Node::visitInDrawingOrder(Renderer* renderer, uint32_t flags, const Vector<Node*>* secondChildren) {
    const bool visibleByCamera = isVisitableByVisitingCamera();
    // A node with a second list asks its children through the virtual
    // getter, a plain node reads the field.
    auto drawsBeforeParent = [secondChildren](const Node* child) {
        return (secondChildren != nullptr ? child->getLocalZOrder() : child->_localZOrder) < 0;
    };
    // The sizes are read on every step: a child's draw must not be able to
    // walk past the end of a list it shortened.
    std::size_t i = 0;
    for (; i < _children.size() && drawsBeforeParent(_children.at(i)); ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    std::size_t j = 0;
    if (secondChildren != nullptr) {
        for (; j < secondChildren->size() && drawsBeforeParent(secondChildren->at(j)); ++j) {
            secondChildren->at(j)->visit(renderer, _modelViewTransform, flags);
        }
    }
    if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }
    if (secondChildren != nullptr) {
        for (; j < secondChildren->size(); ++j) {
            secondChildren->at(j)->visit(renderer, _modelViewTransform, flags);
        }
    }
    for (; i < _children.size(); ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
}

void Node::endVisit() {
    _director->getRenderer()->getMatrixStacks().modelView().pop();
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    if (_usingNormalizedPosition &&
        ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) != 0 || _normalizedPositionDirty)) {
        const Size parentSize = _parent != nullptr ? _parent->getContentSize() : Size();
        _position.x = _normalizedPosition.x * parentSize.width;
        _position.y = _normalizedPosition.y * parentSize.height;
        markTransformDirty();
        _normalizedPositionDirty = false;
    }

    // A node hidden from this camera keeps its pending changes for the
    // camera that does see it.
    if (!isVisitableByVisitingCamera()) {
        return parentFlags;
    }

    uint32_t flags = parentFlags;
    if (_transformUpdated) {
        flags |= FLAGS_TRANSFORM_DIRTY;
    }
    if (_contentSizeDirty) {
        flags |= FLAGS_CONTENT_SIZE_DIRTY;
    }
    if ((flags & FLAGS_DIRTY_MASK) != 0) {
        transformInto(parentTransform, &_modelViewTransform);
    }
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

bool Node::isVisitableByVisitingCamera() const {
    const Camera* camera = Camera::getVisitingCamera();
    return camera == nullptr || (camera->getCameraFlag() & _cameraMask) != 0;
}

void Node::setCameraMask(uint16_t mask, bool applyChildren) {
    _cameraMask = mask;
    if (applyChildren) {
        applyCameraMaskTo(_children, mask);
    }
}

void Node::applyCameraMaskTo(const Vector<Node*>& children, uint16_t mask) {
    for (Node* child : children) {
        child->setCameraMask(mask, true);
    }
}

// --- engine services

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

void Node::update(float dt) {
    if (_updateScriptHandler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            SchedulerScriptData data{_updateScriptHandler, dt};
            ScriptEventRecord event(kScheduleScriptEvent, &data);
            engine->sendScriptEvent(&event);
        }
    }
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) {
        _componentContainer->visit(dt);
    }
}

// --- scheduling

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
    if (_updateScriptHandler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->releaseScriptHandler(_updateScriptHandler);
        }
        _updateScriptHandler = 0;
    }
}

void Node::schedule(SEL_SCHEDULE selector) {
    schedule(selector, 0.0f, kRepeatForever, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, kRepeatForever, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, uint32_t repeat, float delay) {
    if (selector == nullptr) {
        log("Node::schedule: the selector is null");
        return;
    }
    if (_scheduler != nullptr) {
        _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
    }
}

void Node::unschedule(SEL_SCHEDULE selector) {
    if (selector != nullptr && _scheduler != nullptr) {
        _scheduler->unschedule(selector, this);
    }
}

void Node::unscheduleAllCallbacks() {
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
    }
}

bool Node::isScheduled(const std::string& key) const {
    return _scheduler != nullptr && _scheduler->isScheduled(key, this);
}

// --- shader state

void Node::setGLProgramState(GLProgramState* state) {
    if (state == _glProgramState) {
        return;
    }
    if (_glProgramState != nullptr) {
        letGoOfGLProgramState();
    }
    _glProgramState = state;
    if (_glProgramState != nullptr) {
        _glProgramState->retain();
        _glProgramState->setNodeBinding(this);
    }
}

void Node::setGLProgram(GLProgram* program) {
    if (_glProgramState != nullptr && _glProgramState->getGLProgram() == program) {
        return;
    }
    GLProgramState* state = program != nullptr ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr;
    if (state == nullptr) {
        log("Node::setGLProgram: no program state for the program");
        return;
    }
    state->retain();
    if (_glProgramState != nullptr) {
        letGoOfGLProgramState();
    }
    _glProgramState = state;
    _glProgramState->setNodeBinding(this);
}

void Node::letGoOfGLProgramState() {
    // States are shared (the cache's, a copied sprite's): one bound to this
    // node must not point at it once the node no longer draws with it.
    if (_glProgramState->getNodeBinding() == this) {
        _glProgramState->setNodeBinding(nullptr);
    }
    _glProgramState->release();
    _glProgramState = nullptr;
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState != nullptr ? _glProgramState->getGLProgram() : nullptr;
}

// --- opacity and colour

void Node::setOpacity(uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = cascaded(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        cascadeOpacityTo(_children, _displayedOpacity);
    }
}

void Node::cascadeOpacityTo(const Vector<Node*>& children, uint8_t opacity) {
    for (Node* child : children) {
        child->updateDisplayedOpacity(opacity);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) {
        return;
    }
    _cascadeOpacityEnabled = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    if (_parent != nullptr && _parent->isCascadeOpacityEnabled()) {
        parentOpacity = _parent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    cascadeOpacityTo(_children, 255);
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = cascaded(_realColor.r, parentColor.r);
    _displayedColor.g = cascaded(_realColor.g, parentColor.g);
    _displayedColor.b = cascaded(_realColor.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        cascadeColorTo(_children, _displayedColor);
    }
}

void Node::cascadeColorTo(const Vector<Node*>& children, const Color3B& color) {
    for (Node* child : children) {
        child->updateDisplayedColor(color);
    }
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) {
        return;
    }
    _cascadeColorEnabled = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent != nullptr && _parent->isCascadeColorEnabled()) {
        parentColor = _parent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    cascadeColorTo(_children, Color3B::WHITE);
}

}  // namespace lark
