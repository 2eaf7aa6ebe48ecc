// A command that draws indexed triangles of V3F_C4B_T2F vertices.
//
// The renderer copies the vertices of consecutive triangles commands into
// its staging arrays, transformed to world space, and draws those whose
// material ids (texture, blend and program state) match with one call. The
// vertex and index memory belongs to the owner and must stay unchanged
// until the frame's render returns; the quads of sprites (vertices indexed
// by quadPatternIndices()) are read already when queued.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Mat4.h"
#include "lark/renderer/RenderCommand.h"
#include "lark/renderer/VertexFormats.h"

namespace lark {

class GLProgram;
class GLProgramState;
class Texture2D;

class TrianglesCommand : public RenderCommand {
public:
    struct Triangles {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        int32_t vertCount = 0;
        int32_t indexCount = 0;
    };

    // Quads the shared pattern below covers.
    static constexpr int32_t kPatternQuads = 16;

    TrianglesCommand();
    ~TrianglesCommand() override;

    // The quad pattern (0, 1, 2, 3, 2, 1, then the same 4 vertices on) for
    // kPatternQuads quads, never written. Triangles that point at it are
    // known to be quads without reading their indices.
    static const unsigned short* quadPatternIndices();

    void init(float globalOrder, GLuint textureID, GLProgramState* programState, BlendFunc blend,
              const Triangles& triangles, const Mat4& modelView, uint32_t flags);
    void init(float globalOrder, GLuint textureID, GLProgramState* programState, BlendFunc blend,
              const Triangles& triangles, const Mat4& modelView);
    // Also takes the texture's alpha texture (unit 1).
    void init(float globalOrder, Texture2D* texture, GLProgramState* programState, BlendFunc blend,
              const Triangles& triangles, const Mat4& modelView, uint32_t flags);

    // Texture on unit 0 (and the alpha texture on unit 1), blend and
    // program; the renderer calls it once per batch.
    void applyMaterial() const;
    // The same texture and blend, drawn with `program` instead of the
    // program state's own; for a state that draws from built-in uniforms
    // alone, which `program` then takes.
    void applyMaterialWith(GLProgram* program) const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLuint getAlphaTextureID() const { return _alphaTextureID; }
    GLProgramState* getGLProgramState() const { return _programState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Triangles& getTriangles() const { return _triangles; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    int32_t getVertexCount() const { return _triangles.vertCount; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    int32_t getIndexCount() const { return _triangles.indexCount; }
    const Mat4& getModelView() const { return _mv; }
    // Whether the indices are the quad pattern (0, 1, 2, 3, 2, 1 for each
    // quad, from vertex 0): true for quad commands and for triangles that
    // are such quads, which the renderer then draws without uploading their
    // indices.
    bool isQuadIndexed() const { return _quadIndexed; }

protected:
    void generateMaterialID();
    void applyTexturesAndBlend() const;

    // What the renderer reads for every command comes first, so that a
    // command costs it as few cache lines as possible; the matrix last.
    uint32_t _materialID;
    GLuint _textureID;
    GLProgramState* _programState;
    BlendFunc _blendType;
    Triangles _triangles;
    GLuint _alphaTextureID;
    bool _quadIndexed;
    Mat4 _mv;
};

}  // namespace lark
