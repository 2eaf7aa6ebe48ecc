/*
 * Wraps an existing GL index buffer name and its index width in an autoreleased object, without
 * making any GL call.
 */
#include "lark/renderer/GLIndexBuffer.h"

#include <new>

namespace lark {

GLIndexBuffer* GLIndexBuffer::create(GLuint bufferName, IndexType indexType) {
    GLIndexBuffer* buffer = new (std::nothrow) GLIndexBuffer(bufferName, indexType);
    if (buffer != nullptr) {
        buffer->autorelease();
    }
    return buffer;
}

GLIndexBuffer::GLIndexBuffer(GLuint bufferName, IndexType indexType)
    : _bufferName(bufferName), _indexType(indexType) {}

}  // namespace lark
