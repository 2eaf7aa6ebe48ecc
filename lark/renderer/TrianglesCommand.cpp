// Triangles command: initialisation and the material id hash.
#include "lark/renderer/TrianglesCommand.h"

#include <xxhash.h>

#include <cstring>

#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Texture2D.h"

namespace lark {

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

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* programState,
                            BlendFunc blend, const Triangles& triangles, const Mat4& modelView,
                            uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    _triangles = triangles;
    _quadIndexed = false;
    // Only whole triangles are drawn; trailing indices are ignored.
    if (_triangles.indexCount % 3 != 0) {
        _triangles.indexCount -= _triangles.indexCount % 3;
    }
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

void TrianglesCommand::applyMaterial() const {
    GLStateCache::bindTexture2D(_textureID);
    if (_alphaTextureID > 0) {
        GLStateCache::bindTexture2DOnUnit(1, _alphaTextureID);
    }
    GLStateCache::blendFunc(_blendType.src, _blendType.dst);
    if (_programState != nullptr) {
        _programState->apply(_mv);
    }
}

}  // namespace lark
