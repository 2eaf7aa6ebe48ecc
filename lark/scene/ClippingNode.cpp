/*
 * Limits the drawing of a node's children by the shape of another node, its stencil. A visit only
 * queues work for the renderer to run later: open the stencil layer, draw the stencil, switch to
 * clipped content, draw the children, close the layer. With an alpha threshold below 1 the
 * stencil's subtree is given an alpha-test program, and the states it replaces are kept until they
 * are handed back. The stencil is retained but is not added as a child, so life-cycle events and
 * camera masks are passed on to it by hand.
 */
#include "lark/scene/ClippingNode.h"

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/StencilStateManager.h"

namespace lark {

ClippingNode* ClippingNode::create() {
    return createAutoreleased<ClippingNode>();
}

ClippingNode* ClippingNode::create(Node* stencil) {
    // init is overloaded, so the cast picks the one that takes a stencil.
    return createAutoreleased<ClippingNode>(static_cast<bool (ClippingNode::*)(Node*)>(&ClippingNode::init),
                                            stencil);
}

// The callbacks hold bare pointers to this node and its manager, and the commands are members, so
// the node has to outlive the rendering of a frame in which it was visited.
ClippingNode::ClippingNode()
    : _stencil(nullptr),
      _originalStencilProgram(nullptr),
      _stencilStateManager(std::make_unique<StencilStateManager>()),
      _alphaTestState(nullptr),
      _visitedAlphaTestProgram(nullptr),
      _visitedAlphaThreshold(1.0f) {
    // Bound once: visiting only queues the commands again.
    StencilStateManager* manager = _stencilStateManager.get();
    _beforeVisitCmd.func = [this, manager]() {
        manager->beginStencilLayer();
        if (_visitedAlphaTestProgram != nullptr) {
            uploadAlphaThreshold(_visitedAlphaTestProgram, _visitedAlphaThreshold);
        }
    };
    _afterDrawStencilCmd.func = [manager]() { manager->beginClippedContent(); };
    _afterVisitCmd.func = [manager]() { manager->endStencilLayer(); };
}

// Programs go back first, while the stencil is still retained and _alphaTestState still identifies
// the nodes that were changed.
ClippingNode::~ClippingNode() {
    restoreStencilPrograms();
    if (_stencil != nullptr) {
        _stencil->stopAllActions();
        _stencil->release();
    }
    if (_alphaTestState != nullptr) {
        _alphaTestState->release();
    }
}

bool ClippingNode::init() {
    return init(nullptr);
}

bool ClippingNode::hasContent() const {
    return !_children.empty();
}

bool ClippingNode::init(Node* stencil) {
    setStencil(stencil);
    return true;
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == _stencil) {
        return;
    }
    // The replaced subtree gets its own programs back before it goes.
    restoreStencilPrograms();
    // In place before any hook runs: the old stencil's exit and the new
    // one's entry may set the stencil again, or take this node away.
    const ScopedRetain self(this);
    Node* old = _stencil;
    _stencil = stencil;
    if (_stencil != nullptr) {
        _stencil->retain();
    }
    // Read before a visit of this node swaps in the alpha-test program; restoreStencilPrograms
    // falls back on it.
    _originalStencilProgram = _stencil != nullptr ? _stencil->getGLProgram() : nullptr;
    if (old != nullptr) {
        // The reference released next may be the last one, so this one keeps the node alive until
        // its exit hooks have run.
        const ScopedRetain held(old);
        old->release();
        if (old->isRunning()) {
            old->onExitTransitionDidStart();
            old->onExit();
        }
    }
    // The old stencil's hooks may have set another stencil or stopped this node, so both are
    // tested here, and once more after onEnter.
    if (stencil != nullptr && _stencil == stencil && _running) {
        const ScopedRetain held(stencil);
        stencil->onEnter();
        if (_isTransitionFinished && _stencil == stencil && _running) {
            stencil->onEnterTransitionDidFinish();
        }
    }
}

float ClippingNode::getAlphaThreshold() const {
    return _stencilStateManager->getAlphaThreshold();
}

// At 1 a visit no longer applies the alpha test, so the replaced programs go back at once. A
// change from 0.5 to 0.2 leaves them in place, and the next visit picks up the new value.
void ClippingNode::setAlphaThreshold(float threshold) {
    if (threshold == 1.0f && _stencilStateManager->getAlphaThreshold() != 1.0f) {
        restoreStencilPrograms();
    }
    _stencilStateManager->setAlphaThreshold(threshold);
}

bool ClippingNode::isInverted() const {
    return _stencilStateManager->isInverted();
}

void ClippingNode::setInverted(bool inverted) {
    _stencilStateManager->setInverted(inverted);
}

// --- life cycle: the stencil follows the node

bool ClippingNode::scriptHandled(int32_t action) {
    // When a script handles the event, the calling hook returns before Node's own method runs and
    // before the stencil is told.
    return _scriptType == kScriptTypeJavascript &&
           ScriptEngineManager::sendNodeEventToScriptExtended(this, action);
}

void ClippingNode::onEnter() {
    if (scriptHandled(kNodeOnEnter)) {
        return;
    }
    Node::onEnter();
    // Held through a local copy, because the hook may call setStencil and drop the member's
    // reference.
    if (Node* stencil = _stencil) {
        const ScopedRetain held(stencil);
        stencil->onEnter();
    }
}

void ClippingNode::onEnterTransitionDidFinish() {
    if (scriptHandled(kNodeOnEnterTransitionDidFinish)) {
        return;
    }
    Node::onEnterTransitionDidFinish();
    if (Node* stencil = _stencil) {
        const ScopedRetain held(stencil);
        stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onExitTransitionDidStart() {
    if (scriptHandled(kNodeOnExitTransitionDidStart)) {
        return;
    }
    // The reverse of entering: the stencil leaves before the node itself.
    if (Node* stencil = _stencil) {
        const ScopedRetain held(stencil);
        stencil->onExitTransitionDidStart();
    }
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (scriptHandled(kNodeOnExit)) {
        return;
    }
    if (Node* stencil = _stencil) {
        const ScopedRetain held(stencil);
        stencil->onExit();
    }
    Node::onExit();
}

void ClippingNode::setCameraMask(uint16_t mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (_stencil != nullptr) {
        _stencil->setCameraMask(mask, applyChildren);
    }
}

// --- visiting

void ClippingNode::queueStep(CustomCommand& command, Renderer* renderer) {
    command.init(_globalZOrder);
    renderer->addCommand(&command);
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Without children there is nothing to clip, so not even the stencil is visited.
    if (!_visible || !hasContent()) {
        return;
    }
    const uint32_t flags = beginVisit(parentTransform, parentFlags);

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    const bool grouped = renderer->pushGroupIfHeld(_groupCommand.getRenderQueueID());

    // Saved for the queued callback, which runs after this method has returned and must use this
    // visit's values. A null program makes it skip the upload.
    _visitedAlphaThreshold = _stencilStateManager->getAlphaThreshold();
    _visitedAlphaTestProgram = _visitedAlphaThreshold < 1.0f ? applyAlphaTest() : nullptr;
    queueStep(_beforeVisitCmd, renderer);
    if (_stencil != nullptr) {
        // Gets this node's transform as its parent transform, as a child would.
        _stencil->visit(renderer, _modelViewTransform, flags);
    }
    queueStep(_afterDrawStencilCmd, renderer);

    sortAllChildren();
    visitInDrawingOrder(renderer, flags, nullptr);

    queueStep(_afterVisitCmd, renderer);

    if (grouped) {
        renderer->popGroup();
    }
    endVisit();
}

// --- alpha threshold

GLProgram* ClippingNode::applyAlphaTest() {
    if (_stencil == nullptr) {
        return nullptr;
    }
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    GLProgramState* state = program != nullptr ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr;
    if (state == nullptr) {
        log("ClippingNode: no program '%s'; the alpha threshold is ignored",
            GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
        return nullptr;
    }
    // Must be set first: applyAlphaTestTo compares each node's state with it and hands it out.
    assignRetained(_alphaTestState, state);
    applyAlphaTestTo(_stencil);
    return program;
}

void ClippingNode::uploadAlphaThreshold(GLProgram* program, float threshold) {
    // Written when this node's commands run, right before its stencil
    // draws: the program is shared, so a value written while visiting would
    // be overwritten by the next clipping node visited in the same frame.
    program->use();
    program->setUniformLocationWith1f(program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE),
                                      threshold);
}

// Walks the whole subtree at each visit that applies the test, so nodes added since the last one
// are caught. A node that already has the alpha-test state is passed over, or that state would be
// recorded as its original. Each entry holds a reference to the node and to its state, if it had
// one.
void ClippingNode::applyAlphaTestTo(Node* node) {
    GLProgramState* current = node->getGLProgramState();
    if (current != _alphaTestState) {
        node->retain();
        if (current != nullptr) {
            current->retain();
        }
        _replacedStates.emplace_back(node, current);
        node->setGLProgramState(_alphaTestState);
    }
    for (Node* child : node->getChildren()) {
        applyAlphaTestTo(child);
    }
}

void ClippingNode::restoreStencilPrograms() {
    // Taken out first: restoring may release the last reference to a node.
    std::vector<std::pair<Node*, GLProgramState*>> replaced;
    replaced.swap(_replacedStates);
    for (auto& [node, state] : replaced) {
        // A node given another state since then keeps it. One that had no state gets the stencil's
        // original program, or no state when there is none.
        if (node->getGLProgramState() == _alphaTestState) {
            if (state != nullptr) {
                node->setGLProgramState(state);
            } else if (_originalStencilProgram != nullptr) {
                node->setGLProgram(_originalStencilProgram);
            } else {
                node->setGLProgramState(nullptr);
            }
        }
        // Balances the references taken in applyAlphaTestTo.
        if (state != nullptr) {
            state->release();
        }
        node->release();
    }
}

}  // namespace lark
