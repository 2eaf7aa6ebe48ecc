// Triangles command: initialisation and the material id hash.
#include "lark/renderer/TrianglesCommand.h"

#include <xxhash.h>

#include <cstring>

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Texture2D.h"

namespace lark {

namespace {

// Whether the indices are whole quads in the pattern the renderer keeps in
// its index buffer (0, 1, 2, 3, 2, 1, then the same 4 vertices on): such
// triangles draw from that buffer as they are, with no index upload.
// Only a few quads are looked at (a sprite has at most nine): a larger
// mesh is not worth the check every frame and keeps its upload.
constexpr int32_t kMostQuadsChecked = TrianglesCommand::kPatternQuads;

struct QuadPattern {
    unsigned short indices[TrianglesCommand::kPatternQuads * 6];
    constexpr QuadPattern() : indices() {
        constexpr unsigned short kQuad[6] = {0, 1, 2, 3, 2, 1};
        for (int q = 0; q < TrianglesCommand::kPatternQuads; ++q) {
            for (int k = 0; k < 6; ++k) {
                indices[q * 6 + k] = static_cast<unsigned short>(q * 4 + kQuad[k]);
            }
        }
    }
};

constexpr QuadPattern kQuadPattern;

bool formsQuadPattern(const TrianglesCommand::Triangles& triangles) {
    // Sprites point at the shared pattern: nothing to read, only the counts
    // to check (a count of 4 to 64 vertices, 6 indices per 4).
    if (triangles.indices == kQuadPattern.indices) {
        const auto vertCount = static_cast<uint32_t>(triangles.vertCount);
        return vertCount - 4u <= static_cast<uint32_t>(kMostQuadsChecked * 4 - 4) && (vertCount & 3u) == 0u &&
               static_cast<int64_t>(triangles.indexCount) * 2 ==
                   static_cast<int64_t>(triangles.vertCount) * 3;
    }
    const int32_t quads = triangles.vertCount / 4;
    if (triangles.indices == nullptr || quads <= 0 || quads > kMostQuadsChecked ||
        triangles.vertCount != quads * 4 || triangles.indexCount != quads * 6) {
        return false;
    }
    static constexpr unsigned short kPattern[6] = {0, 1, 2, 3, 2, 1};
    const unsigned short* index = triangles.indices;
    for (int32_t q = 0; q < quads; ++q) {
        const int32_t base = q * 4;
        for (int32_t k = 0; k < 6; ++k, ++index) {
            if (*index != base + kPattern[k]) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

TrianglesCommand::TrianglesCommand()
    : _materialID(0),
      _textureID(0),
      _programState(nullptr),
      _blendType(BlendFunc::DISABLE),
      _alphaTextureID(0),
      _quadIndexed(false) {
    _type = Type::TRIANGLES;
}

TrianglesCommand::~TrianglesCommand() = default;

const unsigned short* TrianglesCommand::quadPatternIndices() {
    return kQuadPattern.indices;
}

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* programState,
                            BlendFunc blend, const Triangles& triangles, const Mat4& modelView,
                            uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    _triangles = triangles;
    // Only whole triangles are drawn; trailing indices are ignored.
    if (_triangles.indexCount % 3 != 0) {
        _triangles.indexCount -= _triangles.indexCount % 3;
    }
    // A sprite's quads use the pattern: found here, they are drawn without
    // rewriting and uploading their indices each frame.
    _quadIndexed = formsQuadPattern(_triangles);
    _mv = modelView;
    if (_textureID != textureID || _blendType.src != blend.src || _blendType.dst != blend.dst ||
        _programState != programState) {
        _textureID = textureID;
        _blendType = blend;
        _programState = programState;
        generateMaterialID();
    }
}

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* programState,
                            BlendFunc blend, const Triangles& triangles, const Mat4& modelView) {
    init(globalOrder, textureID, programState, blend, triangles, modelView, 0);
}

void TrianglesCommand::init(float globalOrder, Texture2D* texture, GLProgramState* programState,
                            BlendFunc blend, const Triangles& triangles, const Mat4& modelView,
                            uint32_t flags) {
    init(globalOrder, texture != nullptr ? texture->getName() : 0, programState, blend, triangles, modelView,
         flags);
    _alphaTextureID = texture != nullptr ? texture->getAlphaTextureName() : 0;
}

void TrianglesCommand::generateMaterialID() {
    // 24-byte key: texture, blend source, blend destination, 4 zero bytes,
    // then the program-state pointer (little-endian, 64-bit target).
    unsigned char key[24] = {};
    const uint32_t texture = _textureID;
    const uint32_t src = _blendType.src;
    const uint32_t dst = _blendType.dst;
    const uint64_t state = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(_programState));
    std::memcpy(key + 0, &texture, 4);
    std::memcpy(key + 4, &src, 4);
    std::memcpy(key + 8, &dst, 4);
    std::memcpy(key + 16, &state, 8);
    _materialID = XXH32(key, sizeof(key), 0);
}

void TrianglesCommand::applyTexturesAndBlend() const {
    GLStateCache::bindTexture2D(_textureID);
    if (_alphaTextureID > 0) {
        GLStateCache::bindTexture2DOnUnit(1, _alphaTextureID);
    }
    GLStateCache::blendFunc(_blendType.src, _blendType.dst);
}

void TrianglesCommand::applyMaterial() const {
    applyTexturesAndBlend();
    if (_programState != nullptr) {
        _programState->apply(_mv);
    }
}

void TrianglesCommand::applyMaterialWith(GLProgram* program) const {
    applyTexturesAndBlend();
    program->use();
    program->setUniformsForBuiltins(_mv);
}

}  // namespace lark
