// A command that draws the quads of a texture atlas with one program,
// texture and blend.
#pragma once

#include <GLES2/gl2.h>

#include "lark/core/math/BlendFunc.h"
#include "lark/core/math/Mat4.h"
#include "lark/renderer/RenderCommand.h"

namespace lark {

class GLProgram;
class TextureAtlas;

class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand() override;

    void init(float globalOrder, GLProgram* program, BlendFunc blend, TextureAtlas* textureAtlas,
              const Mat4& modelView, uint32_t flags);

    // Program with the built-in uniforms, texture, blend, then the atlas.
    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getProgram() const { return _shader; }
    BlendFunc getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _mv; }

private:
    GLuint _textureID;
    GLProgram* _shader;
    BlendFunc _blendType;
    TextureAtlas* _textureAtlas;
    Mat4 _mv;
};

}  // namespace lark
