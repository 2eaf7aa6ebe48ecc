// World-space copies of the sprites queued in a frame's 2D groups, gathered
// into runs while they are queued.
//
// A frame of many sprites spends most of the renderer's time reading each
// sprite's command and quad a second time, long after its draw touched
// them: at render they have left the cache. Here a sprite's quad is moved
// into world space while it is still in the cache, the moment its draw
// queues it, into blocks the renderer later copies out in one go.
// Consecutive commands of one material in a queue's 2D group form a run,
// which the renderer draws as one piece with the run's last command's
// material, exactly as it batches the commands one by one. The queue itself
// still lists every command.
//
// Only triangles commands that point at the shared quad pattern (sprites,
// polygon-info quads) and sit in the 2D group (global order 0, not 3D, not
// skip-batching) are copied. Their vertices are taken as they are when
// queued; a command queued twice in a frame draws both times as queued.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lark/renderer/VertexFormats.h"

namespace lark {

class TrianglesCommand;

class QuadStream {
public:
    // Consecutive commands [first, end) of a queue's 2D group, of one
    // material, their vertices in world space.
    struct Run {
        size_t first;
        size_t end;
        TrianglesCommand* last;
        uint32_t materialID;
        const V3F_C4B_T2F* verts;
        int32_t vertCount;
        int32_t indexCount;
        // Every vertex's colour is opaque white.
        bool untinted;
    };

    explicit QuadStream(int32_t runVertices);
    QuadStream(const QuadStream&) = delete;
    QuadStream& operator=(const QuadStream&) = delete;

    static bool accepts(const TrianglesCommand& command);

    // The command, accepted above, was queued at `index` of queue queueId's
    // 2D group. False when no block could be allocated: the command is then
    // drawn the ordinary way.
    bool append(int32_t queueId, size_t index, TrianglesCommand* command);

    // The runs of a queue, in queueing order (empty for other queues).
    const std::vector<Run>& runs(int32_t queueId) const;

    // Forgets the runs; the blocks are kept for the next frame.
    void clear();

private:
    V3F_C4B_T2F* reserve(int32_t vertCount);

    const int32_t _runVertices;
    std::vector<std::vector<Run>> _runsByQueue;
    std::vector<std::unique_ptr<V3F_C4B_T2F[]>> _blocks;
    size_t _block;
    int32_t _blockUsed;
};

}  // namespace lark
