// A command that draws the quads of a texture atlas with one program,
// texture and blend; a layer whose quads span several atlases of one
// texture adds a run per further atlas, drawn in order within the command
// (so no queue sorting can separate them).
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Mat4.h"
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

    // Draws only `count` quads from `start` (within the atlas' quads);
    // init() goes back to drawing all of them.
    void setQuadRange(int64_t start, int64_t count);
    // After the atlas above, draws `count` quads from `start` of another
    // atlas (within its quads), with the same program, texture and blend;
    // runs follow in the order they were added. init() forgets them.
    void addQuadRun(TextureAtlas* atlas, int64_t start, int64_t count);

    // Program with the built-in uniforms, texture, blend, then the atlas.
    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getProgram() const { return _shader; }
    BlendFunc getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _mv; }

private:
    struct QuadRun {
        TextureAtlas* atlas;
        int64_t start;
        int64_t count;
    };

    GLuint _textureID;
    GLProgram* _shader;
    BlendFunc _blendType;
    TextureAtlas* _textureAtlas;
    Mat4 _mv;
    // A negative count draws every quad.
    int64_t _rangeStart;
    int64_t _rangeCount;
    // Not retained: the owner keeps its atlases alive until the frame ends.
    std::vector<QuadRun> _moreRuns;
};

}  // namespace lark
