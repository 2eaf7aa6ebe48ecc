// A triangles command over quads, indexed by one process-wide index array.
//
// All quad commands share one static array of quad indices (0, 1, 2, 3, 2,
// 1 for each quad), grown by 25 % from 2048 entries and capped at 65536.
// A command that grows it keeps the array it replaced alive until it is
// destroyed, because commands queued earlier in the frame still point at
// it. A command with more quads than the array covers indexes only the
// covered quads; the renderer draws the rest in further pieces of the same
// size. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "lark/renderer/TrianglesCommand.h"

namespace lark {

class QuadCommand : public TrianglesCommand {
public:
    // 65536 shared indices: 10922 whole quads.
    static constexpr int32_t kMaxSharedIndices = 65536;

    QuadCommand();
    ~QuadCommand() override;

    QuadCommand(const QuadCommand&) = delete;
    QuadCommand& operator=(const QuadCommand&) = delete;

    void init(float globalOrder, GLuint textureID, GLProgramState* programState, BlendFunc blend,
              V3F_C4B_T2F_Quad* quads, int64_t quadCount, const Mat4& modelView, uint32_t flags);
    void init(float globalOrder, Texture2D* texture, GLProgramState* programState, BlendFunc blend,
              V3F_C4B_T2F_Quad* quads, int64_t quadCount, const Mat4& modelView, uint32_t flags);

    // The quads given to init(), which may be more than the triangles
    // record indexes.
    int64_t getQuadCount() const { return _quadCount; }

    // The shared index array (null until a quad command needed it) and its
    // entry count (-1 until then).
    static const unsigned short* getSharedIndices();
    static int32_t getSharedIndicesCapacity();
    // Writes the pattern for quadCount quads (6 entries each), the first
    // quad from vertex firstVertex.
    static void writeQuadIndices(unsigned short* indices, int32_t quadCount, int32_t firstVertex = 0);

private:
    void reIndex(int32_t indices);

    int32_t _indexSize;
    std::vector<unsigned short*> _ownedIndices;
    int64_t _quadCount;
};

}  // namespace lark
