// Quad stream: world-space copies of queued sprites, in runs.
#include "lark/renderer/QuadStream.h"

#include <new>

#include "lark/renderer/TrianglesCommand.h"
#include "lark/renderer/VertexTransform.h"

namespace lark {

namespace {

// ANDs the four channels together, so one channel short of 255 fails the test: 255 & 254 is 254.
// The loop runs to the end without an early exit, and a count of 0 gives true.
bool allOpaqueWhite(const V3F_C4B_T2F* vertices, int32_t count) {
    bool white = true;
    for (int32_t i = 0; i < count; ++i) {
        const Color4B& c = vertices[i].colors;
        white &= (c.r & c.g & c.b & c.a) == 255;
    }
    return white;
}

}  // namespace

QuadStream::QuadStream(int32_t runVertices) : _runVertices(runVertices), _block(0), _blockUsed(0) {}

// A NaN order fails the == 0 test, although RenderQueue::groupOf puts such a command in the 2D
// group. It is then drawn the ordinary way, and the index it takes up ends the current run.
bool QuadStream::accepts(const TrianglesCommand& command) {
    // Pointing at the shared pattern and found quad-indexed at init: whole
    // quads, at most a nine-slice sprite's worth, far below a run.
    return command.getIndices() == TrianglesCommand::quadPatternIndices() && command.isQuadIndexed() &&
           command.getVertices() != nullptr && !command.isSkipBatching() && !command.is3D() &&
           command.getGlobalOrder() == 0.0f;
}

// _block counts the blocks in use, so the current one is _blocks[_block - 1] and 0 means none yet.
// Blocks left from earlier frames are taken before a new one is allocated. A request is not split:
// with 100-vertex blocks and 96 used, asking for 8 leaves the last 4 idle and starts the next
// block. vertCount must not exceed _runVertices.
V3F_C4B_T2F* QuadStream::reserve(int32_t vertCount) {
    if (_block == 0 || _blockUsed + vertCount > _runVertices) {
        if (_block == _blocks.size()) {
            std::unique_ptr<V3F_C4B_T2F[]> block(new (std::nothrow)
                                                     V3F_C4B_T2F[static_cast<size_t>(_runVertices)]);
            if (block == nullptr) {
                return nullptr;
            }
            _blocks.push_back(std::move(block));
        }
        ++_block;
        _blockUsed = 0;
    }
    V3F_C4B_T2F* where = _blocks[_block - 1].get() + _blockUsed;
    _blockUsed += vertCount;
    return where;
}

bool QuadStream::append(int32_t queueId, size_t index, TrianglesCommand* command) {
    const int32_t vertCount = command->getVertexCount();
    V3F_C4B_T2F* where = reserve(vertCount);
    if (where == nullptr) {
        // Leaves before the runs are touched, so a failed command is in none of them.
        return false;
    }
    transformVertices(command->getVertices(), where, vertCount, command->getModelView());
    const auto queue = static_cast<size_t>(queueId);
    if (queue >= _runsByQueue.size()) {
        _runsByQueue.resize(queue + 1);
    }
    // Taken after the resize, which may move the inner vectors.
    std::vector<Run>& runs = _runsByQueue[queue];
    const uint32_t materialID = command->getMaterialID();
    const bool untinted = allOpaqueWhite(command->getVertices(), vertCount);
    if (!runs.empty()) {
        // The address test keeps a run's vertices contiguous. If queue 0 adds 4 vertices, queue 1
        // adds 4 and queue 0 adds 4 more, the last start 8 past queue 0's first, not 4, and open a
        // new run.
        Run& run = runs.back();
        // Next in the queue's 2D group, next in the block, same material.
        if (run.end == index && run.verts + run.vertCount == where && run.materialID == materialID) {
            run.end = index + 1;
            run.last = command;
            run.vertCount += vertCount;
            run.indexCount += command->getIndexCount();
            run.untinted = run.untinted && untinted;
            return true;
        }
    }
    runs.push_back(
        {index, index + 1, command, materialID, where, vertCount, command->getIndexCount(), untinted});
    return true;
}

// The empty list is static so that the returned reference outlives the call.
const std::vector<QuadStream::Run>& QuadStream::runs(int32_t queueId) const {
    static const std::vector<Run> kNone;
    const auto queue = static_cast<size_t>(queueId);
    return queueId >= 0 && queue < _runsByQueue.size() ? _runsByQueue[queue] : kNone;
}

// Rewinding to block 0 lets the next append overwrite the old vertices, so Run::verts pointers
// must not be used after this.
void QuadStream::clear() {
    for (std::vector<Run>& runs : _runsByQueue) {
        runs.clear();
    }
    _block = 0;
    _blockUsed = 0;
}

}  // namespace lark
