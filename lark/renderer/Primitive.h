// A drawable primitive: vertex streams, an optional index buffer and the
// range and mode to draw.
//
// draw() does nothing without streams, draws indexed when an index buffer
// is set (start counts indices) and leaves GL_ARRAY_BUFFER and
// GL_ELEMENT_ARRAY_BUFFER unbound. The streams and the index buffer are not
// owned: whoever assembles the primitive keeps them alive while it draws.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace lark {

class GLIndexBuffer;
class VertexStreams;

struct Primitive {
    VertexStreams* streams = nullptr;
    GLIndexBuffer* indexBuffer = nullptr;
    int32_t start = 0;
    int32_t count = 0;
    GLenum mode = GL_TRIANGLES;

    void draw() const;
};

}  // namespace lark
