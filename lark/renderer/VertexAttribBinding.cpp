/*
 * Switches GL vertex input between two setups. With a non-zero vertex-array name, bind() and
 * unbind() just switch that object through the state cache. With name 0, bind() works from the
 * stored buffers, attribute mask and attribute values, in that order. The buffers are retained
 * from constructor to destructor, so their names can be read at each bind().
 */
#include "lark/renderer/VertexAttribBinding.h"

#include <new>

#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLIndexBuffer.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/GLVertexBuffer.h"

namespace lark {

VertexAttribBinding* VertexAttribBinding::create(GLuint vao, GLVertexBuffer* vertexBuffer,
                                                 GLIndexBuffer* indexBuffer, uint32_t attributeFlags,
                                                 const AttributeValues& attributes) {
    VertexAttribBinding* binding =
        new (std::nothrow) VertexAttribBinding(vao, vertexBuffer, indexBuffer, attributeFlags, attributes);
    if (binding != nullptr) {
        binding->autorelease();
    }
    return binding;
}

// Copies the attribute map, so later changes to the caller's map do not reach this binding. Either
// buffer may be null, hence the checks here and in the destructor.
VertexAttribBinding::VertexAttribBinding(GLuint vao, GLVertexBuffer* vertexBuffer, GLIndexBuffer* indexBuffer,
                                         uint32_t attributeFlags, const AttributeValues& attributes)
    : _vao(vao),
      _vertexBuffer(vertexBuffer),
      _indexBuffer(indexBuffer),
      _attributes(attributes),
      _vertexAttribsFlags(attributeFlags) {
    if (_vertexBuffer != nullptr) {
        _vertexBuffer->retain();
    }
    if (_indexBuffer != nullptr) {
        _indexBuffer->retain();
    }
}

VertexAttribBinding::~VertexAttribBinding() {
    if (_vertexBuffer != nullptr) {
        _vertexBuffer->release();
    }
    if (_indexBuffer != nullptr) {
        _indexBuffer->release();
    }
}

void VertexAttribBinding::bind() {
    if (_vao != 0) {
        GLStateCache::bindVAO(_vao);
        return;
    }
    // The buffer must be bound before the values are applied, because glVertexAttribPointer
    // records whichever GL_ARRAY_BUFFER is current. A null buffer binds name 0, and the pointers
    // are then taken as client memory addresses.
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer != nullptr ? _vertexBuffer->getBufferName() : 0);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER,
                         _indexBuffer != nullptr ? _indexBuffer->getBufferName() : 0);
    GLStateCache::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& entry : _attributes) {
        entry.second.apply();
    }
}

void VertexAttribBinding::unbind() {
    if (_vao != 0) {
        GLStateCache::bindVAO(0);
        return;
    }
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace lark
