/*
 * Wraps an existing GL buffer name and its vertex size in an autoreleased record, which a caller
 * must retain to keep.
 */
#include "lark/renderer/GLVertexBuffer.h"

#include <new>

namespace lark {

GLVertexBuffer* GLVertexBuffer::create(GLuint bufferName, int32_t sizePerVertex) {
    GLVertexBuffer* buffer = new (std::nothrow) GLVertexBuffer(bufferName, sizePerVertex);
    if (buffer != nullptr) {
        buffer->autorelease();
    }
    return buffer;
}

GLVertexBuffer::GLVertexBuffer(GLuint bufferName, int32_t sizePerVertex)
    : _bufferName(bufferName), _sizePerVertex(sizePerVertex) {}

}  // namespace lark
