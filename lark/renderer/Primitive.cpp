#include "lark/renderer/Primitive.h"

#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLIndexBuffer.h"
#include "lark/renderer/VertexStreams.h"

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
    // The drawn-batch and drawn-vertex counters are added by the primitive
    // command that executes this draw, not here, so nothing counts twice.
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace lark
