// A GL vertex buffer as the vertex-binding objects see it: its GL name and
// the bytes of one vertex.
//
// The buffer object belongs to the mesh data that made it; this record
// neither creates nor deletes it.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "lark/base/Ref.h"

namespace lark {

class GLVertexBuffer : public Ref {
public:
    // Autoreleased; null when allocation fails.
    static GLVertexBuffer* create(GLuint bufferName, int32_t sizePerVertex);

    GLuint getBufferName() const { return _bufferName; }
    int32_t getSizePerVertex() const { return _sizePerVertex; }

private:
    GLVertexBuffer(GLuint bufferName, int32_t sizePerVertex);

    GLuint _bufferName;
    int32_t _sizePerVertex;
};

}  // namespace lark
