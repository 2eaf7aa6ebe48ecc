// One drawing of a technique: a program state with its uniforms and
// textures, an optional vertex attribute binding, and a state block.
//
// A pass's parent is its technique, whose parent is its material, so
// binding a pass applies the non-default states of all three. A pass
// without a program state draws with the program state of its material's
// target node. Main thread only.
#pragma once

#include <cstdint>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/RenderState.h"

namespace lark {

class GLProgramState;
class Technique;
class VertexAttribBinding;

class Pass : public RenderState {
public:
    // Autoreleased, with the technique as parent; null when allocation fails.
    static Pass* create(Technique* technique);
    static Pass* createWithGLProgramState(Technique* technique, GLProgramState* programState);

    ~Pass() override;

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setGLProgramState(GLProgramState* programState);
    VertexAttribBinding* getVertexAttributeBinding() const { return _vertexAttributeBinding; }
    void setVertexAttribBinding(VertexAttribBinding* binding);

    // The program's GL name XOR the texture's (all bits without one) XOR
    // the state block's hash.
    uint32_t getHash();

    // Binds the attributes (the pass's binding, or else the program
    // state's attributes over the buffers the caller bound), the program
    // with its uniforms, the texture and the states of the parent chain.
    // False (and nothing bound) when there is no program state to draw
    // with: none of its own and none on the material's target node.
    bool bind(const Mat4& modelView, bool bindAttributes = true);
    void unbind();

    // Autoreleased; same parent until a technique clone adopts it.
    Pass* clone() const;

private:
    Pass() = default;

    // Its own program state, else the target node's; null when neither.
    GLProgramState* drawingProgramState() const;

    GLProgramState* _glProgramState = nullptr;
    VertexAttribBinding* _vertexAttributeBinding = nullptr;
};

}  // namespace lark
