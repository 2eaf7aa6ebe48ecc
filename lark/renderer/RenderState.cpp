// Render states: the default state block and binding along the parent chain.
#include "lark/renderer/RenderState.h"

#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/Texture2D.h"

namespace lark {

namespace {

// The block that mirrors what GL holds; named process-wide state.
RenderState::StateBlock* s_defaultState = nullptr;

}  // namespace

// The state block created here belongs to this state, which gives up its reference in the
// destructor.
RenderState::RenderState()
    : _hash(0), _hashDirty(true), _state(new StateBlock()), _parent(nullptr), _texture(nullptr) {}

RenderState::~RenderState() {
    if (_texture != nullptr) {
        _texture->release();
    }
    _state->release();
}

// The new block starts with the constructor's values, and no GL call is made to match them.
void RenderState::initialize() {
    if (s_defaultState == nullptr) {
        s_defaultState = new StateBlock();
    }
}

// Clearing the pointer lets initialize() create a fresh block; until then binding logs a message
// and leaves the block states alone.
void RenderState::finalize() {
    if (s_defaultState != nullptr) {
        s_defaultState->release();
        s_defaultState = nullptr;
    }
}

RenderState::StateBlock* RenderState::getDefaultStateBlock() {
    return s_defaultState;
}

void RenderState::setTexture(Texture2D* texture) {
    assignRetained(_texture, texture);
}

// For a pass P under technique T under material M, called on P: null gives M, M gives T, T gives
// P, and P gives null. bind() uses this to walk down a chain that only has upward links.
RenderState* RenderState::getTopmost(RenderState* below) {
    if (this == below) {
        return nullptr;
    }
    RenderState* state = this;
    while (state->_parent != below && state->_parent != nullptr) {
        state = state->_parent;
    }
    return state;
}

void RenderState::bind(Pass* /*pass*/) {
    if (_texture != nullptr) {
        GLStateCache::bindTexture2D(_texture->getName());
    }
    // The bits of the whole chain are joined first, so a state that some ancestor is about to set
    // is not reset to its default in between.
    int64_t overrideBits = _state->getBits();
    for (RenderState* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->_parent) {
        overrideBits |= ancestor->_state->getBits();
    }
    StateBlock::restoreDefaults(overrideBits);

    // Goes from the topmost ancestor down to this state, so where two blocks override the same
    // state the one nearer to this state wins.
    RenderState* applied = nullptr;
    while (applied != this) {
        RenderState* next = getTopmost(applied);
        if (next == nullptr) {
            break;
        }
        next->_state->applyNoRestore();
        applied = next;
    }
}

// The target keeps its own state block and receives the values, so later changes to one do not
// show in the other. The parent is shared, and _hash and _hashDirty stay as they were.
void RenderState::copyInto(RenderState* target) const {
    if (target == nullptr || target == this) {
        return;
    }
    _state->copyInto(target->_state);
    target->_name = _name;
    target->setTexture(_texture);
    target->_parent = _parent;
}

}  // namespace lark
