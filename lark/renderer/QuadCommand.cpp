// Quad command: the shared quad index array and its growth.
#include "lark/renderer/QuadCommand.h"

#include <algorithm>
#include <limits>

#include "lark/base/Log.h"
#include "lark/renderer/Texture2D.h"

namespace lark {

namespace {

// One index array for every quad command; it lives until the process ends.
unsigned short* s_sharedIndices = nullptr;
int32_t s_sharedCapacity = -1;

// Enough quads that the vertex and index counts still fit 32 bits.
constexpr int64_t kMaxQuadCount = std::numeric_limits<int32_t>::max() / 6;

}  // namespace

QuadCommand::QuadCommand() : _indexSize(-1), _quadCount(0) {}

QuadCommand::~QuadCommand() {
    for (unsigned short* indices : _ownedIndices) {
        delete[] indices;
    }
}

const unsigned short* QuadCommand::getSharedIndices() {
    return s_sharedIndices;
}

int32_t QuadCommand::getSharedIndicesCapacity() {
    return s_sharedCapacity;
}

void QuadCommand::writeQuadIndices(unsigned short* indices, int32_t quadCount, int32_t firstVertex) {
    for (int32_t i = 0; i < quadCount; ++i) {
        const auto base = static_cast<unsigned short>(firstVertex + i * 4);
        unsigned short* entry = indices + i * 6;
        entry[0] = static_cast<unsigned short>(base + 0);
        entry[1] = static_cast<unsigned short>(base + 1);
        entry[2] = static_cast<unsigned short>(base + 2);
        entry[3] = static_cast<unsigned short>(base + 3);
        entry[4] = static_cast<unsigned short>(base + 2);
        entry[5] = static_cast<unsigned short>(base + 1);
    }
}

void QuadCommand::reIndex(int32_t indices) {
    if (s_sharedCapacity == -1) {
        indices = std::max(indices, 2048);
    }
    if (indices > s_sharedCapacity) {
        indices = std::min(static_cast<int32_t>(static_cast<double>(indices) * 1.25), kMaxSharedIndices);
        // Commands queued earlier this frame still point at the old array.
        _ownedIndices.push_back(s_sharedIndices);
        // Value-initialised: the entries past the last whole quad stay 0.
        s_sharedIndices = new unsigned short[static_cast<size_t>(indices)]();
        s_sharedCapacity = indices;
        // Filled once: the pattern never changes, so an array that is big
        // enough already holds it, and commands that find it so leave it be.
        writeQuadIndices(s_sharedIndices, s_sharedCapacity / 6);
    }
    _indexSize = indices;
}

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* programState, BlendFunc blend,
                       V3F_C4B_T2F_Quad* quads, int64_t quadCount, const Mat4& modelView, uint32_t flags) {
    if (quads == nullptr || quadCount < 0) {
        quadCount = 0;
    }
    if (quadCount > kMaxQuadCount) {
        log("QuadCommand::init: %lld quads are too many; %lld are drawn", static_cast<long long>(quadCount),
            static_cast<long long>(kMaxQuadCount));
        quadCount = kMaxQuadCount;
    }
    _quadCount = quadCount;
    const auto needed = static_cast<int32_t>(quadCount * 6);
    if (needed > _indexSize) {
        reIndex(needed);
    }
    // The shared array covers at most 10922 quads; only those are indexed
    // here, so nothing reads past it. The renderer draws the remaining
    // quads in further pieces with the same indices.
    const int32_t covered = s_sharedCapacity > 0 ? s_sharedCapacity / 6 * 6 : 0;
    Triangles triangles;
    triangles.verts = quads != nullptr ? &quads->tl : nullptr;
    triangles.vertCount = static_cast<int32_t>(quadCount * 4);
    triangles.indices = s_sharedIndices;
    triangles.indexCount = std::min(needed, covered);
    TrianglesCommand::init(globalOrder, textureID, programState, blend, triangles, modelView, flags);
    _quadIndexed = true;
}

void QuadCommand::init(float globalOrder, Texture2D* texture, GLProgramState* programState, BlendFunc blend,
                       V3F_C4B_T2F_Quad* quads, int64_t quadCount, const Mat4& modelView, uint32_t flags) {
    init(globalOrder, texture != nullptr ? texture->getName() : 0, programState, blend, quads, quadCount,
         modelView, flags);
    _alphaTextureID = texture != nullptr ? texture->getAlphaTextureName() : 0;
}

}  // namespace lark
