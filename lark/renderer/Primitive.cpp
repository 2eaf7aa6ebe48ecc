#include "lark/renderer/Primitive.h"

#include "lark/renderer/GLIndexBuffer.h"
#include "lark/renderer/VertexStreams.h"
#include "lark/renderer/gl/GLCalls.h"

namespace lark {

void Primitive::draw() const {
    if (streams == nullptr) {
        return;
    }
    streams->use();
    if (indexBuffer != nullptr) {
        const GLenum indexType = indexBuffer->getIndexType() == GLIndexBuffer::IndexType::INDEX_TYPE_UINT_32
                                     ? GL_UNSIGNED_INT
                                     : GL_UNSIGNED_SHORT;
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->getBufferName());
        const intptr_t offset = static_cast<intptr_t>(start) * indexBuffer->getSizePerIndex();
        gl::calls.drawElements(mode, count, indexType, reinterpret_cast<const void*>(offset));
    } else {
        gl::calls.drawArrays(mode, start, count);
    }
    // [renderer] The renderer's drawn-batch counter gains 1 and its
    // drawn-vertex counter the count here once the renderer exists.
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace lark
