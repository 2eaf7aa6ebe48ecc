/*
 * Puts GL into the state needed to draw 2D vertices out of the caller's own arrays, and leaves the
 * draw call to the caller.
 */
#include "lark/scene/ClientArrayDraw.h"

#include <cstdint>

#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"

namespace lark {

namespace {

constexpr uint32_t kPositionColorTexCoord = (1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                            (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                                            (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD);

}  // namespace

// GL keeps only the addresses, so the arrays must stay alive until the caller has drawn. Only the
// array buffer is unbound here: a caller that draws with client-memory indices has to unbind the
// element buffer itself.
void prepareClientArrayDraw(GLProgramState* state, const Mat4& transform, const BlendFunc& blend,
                            Texture2D* texture, const ClientArrays& arrays) {
    state->apply(transform);
    GLStateCache::blendFunc(blend.src, blend.dst);
    GLStateCache::enableVertexAttribs(kPositionColorTexCoord);
    if (texture != nullptr) {
        GLStateCache::bindTexture2DWithAlpha(texture);
    } else {
        GLStateCache::bindTexture2D(0);
    }
    // Client memory: a bound buffer would turn the pointers into offsets.
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    // Two floats per position: GL fills in z = 0 and w = 1.
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, arrays.stride,
                                  arrays.positions);
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, arrays.stride,
                                  arrays.texCoords);
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, arrays.stride,
                                  arrays.colors);
}

}  // namespace lark
