// A command that draws one indexed mesh from its own GL buffers.
//
// Without a material it draws with its program state, texture and state
// block; consecutive mesh commands with equal material ids share one
// vertex-array binding (beginBatch, drawInBatch..., endBatch). With a
// material it draws once per pass of the material's current technique,
// each pass binding its program, uniforms, states and attributes; such a
// command binds its own buffers for every draw, so it never relies on, or
// changes, a vertex-array object another command left bound. A pass that
// has no program to draw with is skipped.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/RenderCommand.h"
#include "lark/renderer/RenderState.h"

namespace lark {

class GLProgramState;
class Material;

class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand() override;

    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    void init(float globalOrder, GLuint textureID, GLProgramState* programState,
              RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, int64_t indexCount, const Mat4& modelView, uint32_t flags);

    // The material (not retained) selects the material mode; the material
    // id is derived from it, so only commands of one material batch.
    void init(float globalOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer,
              GLenum primitive, GLenum indexFormat, int64_t indexCount, const Mat4& modelView,
              uint32_t flags);

    Material* getMaterial() const { return _material; }
    uint32_t getMaterialID() const { return _materialID; }
    void setMaterialID(uint32_t materialID) { _materialID = materialID; }

    void beginBatch();
    void drawInBatch();
    void endBatch();
    // Used when the command skips batching.
    void execute();

    void createVertexArray();
    void deleteVertexArray();
    GLuint getVertexArray() const { return _vao; }

private:
    void draw();
    // The texture on unit 0 and the state block, then one draw.
    void drawWithStateBlock();
    // Binds both buffers, draws every pass, unbinds the buffers.
    void drawPasses();
    // The state whose attributes a vertex-array object records.
    GLProgramState* vertexArrayProgramState() const;

    uint32_t _materialID;
    GLuint _vao;
    GLuint _vertexBuffer;
    GLuint _indexBuffer;
    GLenum _primitive;
    GLenum _indexFormat;
    int64_t _indexCount;
    Mat4 _mv;
    Material* _material;
    GLProgramState* _glProgramState;
    RenderState::StateBlock* _stateBlock;
    GLuint _textureID;
};

}  // namespace lark
