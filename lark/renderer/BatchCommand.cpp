// Batch command: one texture atlas drawn in queue order.
#include "lark/renderer/BatchCommand.h"

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"

namespace lark {

BatchCommand::BatchCommand()
    : _textureID(0), _shader(nullptr), _blendType(BlendFunc::DISABLE), _textureAtlas(nullptr) {
    _type = Type::BATCH;
}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalOrder, GLProgram* program, BlendFunc blend, TextureAtlas* textureAtlas,
                        const Mat4& modelView, uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    Texture2D* texture = textureAtlas != nullptr ? textureAtlas->getTexture() : nullptr;
    _textureID = texture != nullptr ? texture->getName() : 0;
    _blendType = blend;
    _shader = program;
    _textureAtlas = textureAtlas;
    _mv = modelView;
}

void BatchCommand::execute() {
    if (_shader != nullptr) {
        _shader->use();
        _shader->setUniformsForBuiltins(_mv);
    }
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::blendFunc(_blendType.src, _blendType.dst);
    if (_textureAtlas != nullptr) {
        _textureAtlas->drawQuads();
    }
}

}  // namespace lark
