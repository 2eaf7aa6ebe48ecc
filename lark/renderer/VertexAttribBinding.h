// The vertex attribute binding of a material pass: either a vertex-array
// object, or the mesh's vertex and index buffers plus the attribute arrays
// to enable.
//
// bind() binds the vertex-array object through the GL state cache and does
// nothing else; without one it binds both buffers, enables the masked
// attribute arrays and applies every attribute value. unbind() undoes
// whichever was done. Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "lark/base/Ref.h"
#include "lark/renderer/VertexAttribValue.h"

namespace lark {

class GLIndexBuffer;
class GLVertexBuffer;

class VertexAttribBinding : public Ref {
public:
    using AttributeValues = std::unordered_map<std::string, VertexAttribValue>;

    // Autoreleased; null when allocation fails. vao 0 means the binding
    // works with the buffers, which are then retained (either may be null).
    static VertexAttribBinding* create(GLuint vao, GLVertexBuffer* vertexBuffer, GLIndexBuffer* indexBuffer,
                                       uint32_t attributeFlags, const AttributeValues& attributes = {});

    ~VertexAttribBinding() override;

    void bind();
    void unbind();

    GLuint getVAO() const { return _vao; }
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    const AttributeValues& getVertexAttribValues() const { return _attributes; }

private:
    VertexAttribBinding(GLuint vao, GLVertexBuffer* vertexBuffer, GLIndexBuffer* indexBuffer,
                        uint32_t attributeFlags, const AttributeValues& attributes);

    GLuint _vao;
    // [mesh data] Stand in for the mesh index data, which gives both
    // buffers, until meshes exist.
    GLVertexBuffer* _vertexBuffer;
    GLIndexBuffer* _indexBuffer;
    AttributeValues _attributes;
    uint32_t _vertexAttribsFlags;
};

}  // namespace lark
