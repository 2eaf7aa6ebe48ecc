// Drawing a frame's sprites while the scene is still being visited.
//
// On a driver that rasterises only at a flush (Mesa's software drivers)
// nothing reaches the rasteriser threads until the renderer draws, and it
// draws only once the whole scene has been visited: through a visit of many
// sprites those threads sit idle. So in the first camera pass after the
// frame's clear, the renderer draws the quad stream of queue 0's 2D group
// as it fills, a chunk at a time (small at first, so that rasterising
// starts early, then growing), while everything queued in queue 0 so far
// is such quads (commands of positive global order aside: they draw after
// the 2D group anyway).
//
// What was drawn ahead must be what the pass would have drawn. Drawing
// ahead stops at the first other command of the 2D group, and at a run
// whose program state has uniform values of its own (they could still
// change during the visit). At render the renderer asks stillHolds(): no
// command of negative global order or 3D command came later, the projection,
// frame buffer, viewport, scissor and stencil test are as they were, no
// texture changed through Texture2D and no program state drawn with changed
// its program. Otherwise the frame buffer is cleared again as the frame
// began and the pass is drawn whole.
//
// Not seen, and so not supported while drawing ahead: GL calls made
// directly (not through render commands) during the visit that draw into
// the frame or change what already drawn sprites sample.
// Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/RenderQueue.h"

namespace lark {

class GLProgram;
class GLProgramState;

// Where draws land: the frame buffer, viewport, scissor and stencil test.
struct DrawTarget {
    GLint framebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint scissorBox[4] = {0, 0, 0, 0};
    GLboolean scissorTest = GL_FALSE;
    GLboolean stencilTest = GL_FALSE;

    static DrawTarget current();
    bool operator==(const DrawTarget& other) const;
    bool operator!=(const DrawTarget& other) const { return !(*this == other); }
};

class DrawAhead {
public:
    explicit DrawAhead(int32_t chunkVertices);

    // The frame buffer was cleared (depth to `depthClearValue`): the next
    // pass may draw ahead.
    void frameCleared(float depthClearValue);
    // A pass was rendered: until the next clear the frame buffer holds more
    // than the clear, so no pass draws ahead.
    void passRendered();

    // The pass about to be visited starts from the frame's clear; true when
    // the frame buffer still holds only that clear.
    bool begin(uint64_t textureChanges);

    // Whether queue 0's commands are being watched.
    bool isWatching() const { return _state != State::kOff; }
    // A command was queued in queue 0 (in `group`); `streamedVertices` is
    // its vertex count when it joined the quad stream, else 0. True when a
    // chunk of the stream is ready to be drawn ahead.
    bool noteQueued(RenderQueue::QueueGroup group, int32_t streamedVertices);

    // Before each chunk: true when its draws land where the frame was
    // cleared, without a stencil test, and (after the first, whose
    // projection is kept) with the first one's projection. Otherwise no
    // more is drawn ahead.
    bool mayDrawChunk(const Mat4& projection);
    bool isDrawing() const { return _state == State::kDrawing; }
    // Something was drawn ahead in this pass (the GL state of queue 0 was
    // saved before it).
    bool drewAhead() const {
        return _state == State::kDrawing || _state == State::kStopped || _state == State::kBroken;
    }

    // Runs may be drawn ahead only with a program state that draws from
    // built-in uniforms alone.
    static bool canDrawWith(const GLProgramState* state);
    void drewWith(GLProgramState* state);
    // No more is drawn ahead in this pass.
    void stop();
    // The next chunk is a quarter larger, up to the full chunk size.
    void chunkDrawn();

    // The first run of queue 0's stream not wholly drawn ahead, and how
    // many of its vertices were.
    size_t nextRun() const { return _nextRun; }
    int32_t nextRunVertices() const { return _nextRunVertices; }
    void setNextRun(size_t run, int32_t vertices) {
        _nextRun = run;
        _nextRunVertices = vertices;
    }

    // Whether what was drawn ahead is what the pass draws now.
    bool stillHolds(const Mat4& projection, uint64_t textureChanges) const;
    // What was drawn ahead is to be drawn again, whole.
    void forgetDrawn();

    float depthClearValue() const { return _depthClearValue; }

    // Back to watching nothing (the queues were cleared).
    void reset();

private:
    enum class State { kOff, kReady, kDrawing, kStopped, kBroken };

    // A pass's first chunk is a quarter of the full size: until it is drawn
    // the rasteriser threads have nothing to do. Each later chunk is a
    // quarter larger than the one before, so that the next chunk is ready
    // about when the rasteriser is done with the ones drawn: a full-sized
    // second chunk kept it idle for most of its visit.
    static int32_t firstChunkVertices(int32_t chunkVertices) { return chunkVertices / 4; }

    const int32_t _chunkVertices;
    int32_t _nextChunkVertices;
    State _state = State::kOff;
    bool _frameClean = false;
    float _depthClearValue = 1.0f;
    DrawTarget _clearTarget;
    Mat4 _projection;
    uint64_t _textureChanges = 0;
    int32_t _pendingVertices = 0;
    size_t _nextRun = 0;
    int32_t _nextRunVertices = 0;
    std::vector<std::pair<GLProgramState*, GLProgram*>> _statesDrawnWith;
};

}  // namespace lark
