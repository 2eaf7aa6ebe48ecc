// A command that draws a Primitive with a program state, texture and blend.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Mat4.h"
#include "lark/renderer/RenderCommand.h"

namespace lark {

class GLProgramState;
struct Primitive;

class PrimitiveCommand : public RenderCommand {
public:
    PrimitiveCommand();
    ~PrimitiveCommand() override;

    void init(float globalOrder, GLuint textureID, GLProgramState* programState, BlendFunc blend,
              Primitive* primitive, const Mat4& modelView, uint32_t flags);

    // Texture, blend, program state, then the primitive; one batch.
    void execute() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    Primitive* getPrimitive() const { return _primitive; }
    const Mat4& getModelView() const { return _mv; }

private:
    uint32_t _materialID;
    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    Primitive* _primitive;
    Mat4 _mv;
};

}  // namespace lark
