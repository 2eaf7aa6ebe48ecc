// The base record of every unit of drawing work.
//
// Commands are plain members of their owners, initialised every frame and
// handed to Renderer::addCommand; the renderer keeps pointers only until
// the frame's render returns. The type says which derived kind a command
// is; the global order, 3D and transparent flags and the depth decide its
// group and place in a render queue.
#pragma once

#include <cstdint>

namespace lark {

class Mat4;

class RenderCommand {
public:
    enum class Type : int32_t {
        NONE = 0,
        QUAD = 1,
        CUSTOM = 2,
        BATCH = 3,
        GROUP = 4,
        MESH = 5,
        PRIMITIVE = 6,
        TRIANGLES = 7,
    };

    // The visit flag that makes a command 3D.
    static constexpr uint32_t kFlagsRenderAs3D = 8;

    RenderCommand() = default;
    virtual ~RenderCommand();

    // Stores the global order; with the render-as-3D flag the command
    // becomes 3D and, inside a camera pass of the installed renderer, takes
    // its depth from the pass's view (outside one it keeps its depth);
    // without the flag the command becomes 2D at depth 0.
    void init(float globalOrder, const Mat4& modelView, uint32_t flags);

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool skip) { _skipBatching = skip; }
    bool is3D() const { return _is3D; }
    float getDepth() const { return _depth; }

protected:
    Type _type = Type::NONE;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
};

}  // namespace lark
