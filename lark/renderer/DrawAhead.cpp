// Drawing ahead: what a pass may draw before its render, and whether it
// still holds at render.
#include "lark/renderer/DrawAhead.h"

#include <algorithm>
#include <cstring>

#include "lark/renderer/GLProgramState.h"

namespace lark {

DrawTarget DrawTarget::current() {
    DrawTarget target;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target.framebuffer);
    glGetIntegerv(GL_VIEWPORT, target.viewport);
    target.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    // The box is queried only while the test is on, so a leftover box from a disabled test cannot
    // make two equal targets differ.
    if (target.scissorTest == GL_TRUE) {
        glGetIntegerv(GL_SCISSOR_BOX, target.scissorBox);
    }
    target.stencilTest = glIsEnabled(GL_STENCIL_TEST);
    return target;
}

bool DrawTarget::operator==(const DrawTarget& other) const {
    return framebuffer == other.framebuffer && std::memcmp(viewport, other.viewport, sizeof viewport) == 0 &&
           scissorTest == other.scissorTest &&
           std::memcmp(scissorBox, other.scissorBox, sizeof scissorBox) == 0 &&
           stencilTest == other.stencilTest;
}

DrawAhead::DrawAhead(int32_t chunkVertices)
    : _chunkVertices(chunkVertices), _nextChunkVertices(firstChunkVertices(chunkVertices)) {}

// Records the target the clear went to; later chunks and the final check are compared with it.
void DrawAhead::frameCleared(float depthClearValue) {
    _frameClean = true;
    _depthClearValue = depthClearValue;
    _clearTarget = DrawTarget::current();
}

// A pass has now drawn over the clear, so begin() refuses until frameCleared() is called again.
void DrawAhead::passRendered() {
    _frameClean = false;
    reset();
}

bool DrawAhead::begin(uint64_t textureChanges) {
    reset();
    if (!_frameClean) {
        return false;
    }
    _state = State::kReady;
    _textureChanges = textureChanges;
    return true;
}

bool DrawAhead::noteQueued(RenderQueue::QueueGroup group, int32_t streamedVertices) {
    // Only kReady and kDrawing accept vertices; once another command has ended drawing ahead,
    // later quads wait for render. True means enough are pending for a chunk.
    if (streamedVertices > 0) {
        if (_state != State::kReady && _state != State::kDrawing) {
            return false;
        }
        _pendingVertices += streamedVertices;
        return _pendingVertices >= _nextChunkVertices;
    }
    switch (group) {
        case RenderQueue::GLOBALZ_POS:
            // Drawn after the whole 2D group in any case.
            break;
        case RenderQueue::GLOBALZ_ZERO:
            // Later quads must wait for this command, which draws at render.
            if (_state == State::kReady) {
                _state = State::kOff;
            } else if (_state == State::kDrawing) {
                // kStopped keeps what is already drawn valid, whereas kBroken below makes
                // stillHolds() fail.
                _state = State::kStopped;
            }
            break;
        default:
            // Drawn before the 2D group: whatever was drawn ahead is now out
            // of order.
            if (_state == State::kReady) {
                _state = State::kOff;
            } else if (_state == State::kDrawing || _state == State::kStopped) {
                _state = State::kBroken;
            }
            break;
    }
    return false;
}

// Relies on noteQueued() having returned true, which leaves only kReady or kDrawing. The first
// chunk fixes the projection, and later ones must match it byte for byte.
bool DrawAhead::mayDrawChunk(const Mat4& projection) {
    const DrawTarget target = DrawTarget::current();
    if (_state == State::kReady) {
        if (target != _clearTarget || target.stencilTest == GL_TRUE) {
            _state = State::kOff;
            return false;
        }
        _projection = projection;
        _state = State::kDrawing;
        return true;
    }
    if (target != _clearTarget || std::memcmp(projection.m, _projection.m, sizeof projection.m) != 0) {
        stop();
        return false;
    }
    return true;
}

// States with uniforms of their own are refused, since a value could change between drawing ahead
// and render.
bool DrawAhead::canDrawWith(const GLProgramState* state) {
    return state != nullptr && state->getGLProgram() != nullptr && state->getUniformCount() == 0;
}

// Compares only with the last entry, so a run of one state is stored once, while A, B, A is stored
// three times.
void DrawAhead::drewWith(GLProgramState* state) {
    if (_statesDrawnWith.empty() || _statesDrawnWith.back().first != state) {
        _statesDrawnWith.emplace_back(state, state->getGLProgram());
    }
}

void DrawAhead::stop() {
    if (_state == State::kDrawing) {
        _state = State::kStopped;
    }
}

bool DrawAhead::stillHolds(const Mat4& projection, uint64_t textureChanges) const {
    if (_state == State::kBroken || textureChanges != _textureChanges ||
        std::memcmp(projection.m, _projection.m, sizeof projection.m) != 0 ||
        DrawTarget::current() != _clearTarget) {
        return false;
    }
    // A state may have switched program or gained uniforms since it was used, so each is checked
    // again.
    for (const auto& drawn : _statesDrawnWith) {
        if (drawn.first->getGLProgram() != drawn.second || !canDrawWith(drawn.first)) {
            return false;
        }
    }
    return true;
}

// Rewinds only the run position; unlike reset(), it keeps the state and the list of states drawn
// with.
void DrawAhead::forgetDrawn() {
    _nextRun = 0;
    _nextRunVertices = 0;
}

void DrawAhead::chunkDrawn() {
    _pendingVertices = 0;
    // Chunks grow by a quarter up to the limit: with a limit of 1000, 400 is followed by 500, 625,
    // 781, 976 and 1000.
    _nextChunkVertices = std::min(_chunkVertices, _nextChunkVertices + _nextChunkVertices / 4);
}

// Leaves _frameClean and _clearTarget alone, because begin() calls this first and then depends on
// them.
void DrawAhead::reset() {
    _state = State::kOff;
    _pendingVertices = 0;
    _nextChunkVertices = firstChunkVertices(_chunkVertices);
    _nextRun = 0;
    _nextRunVertices = 0;
    _statesDrawnWith.clear();
}

}  // namespace lark
