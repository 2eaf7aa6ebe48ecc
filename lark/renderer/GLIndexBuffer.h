// A GL index buffer as the vertex-binding objects see it: its GL name and
// whether it holds 16-bit or 32-bit indices.
//
// The buffer object belongs to the mesh data that made it; this record
// neither creates nor deletes it.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "lark/base/Ref.h"

namespace lark {

class GLIndexBuffer : public Ref {
public:
    enum class IndexType : int32_t {
        INDEX_TYPE_SHORT_16 = 0,
        INDEX_TYPE_UINT_32 = 1,
    };

    // Autoreleased; null when allocation fails.
    static GLIndexBuffer* create(GLuint bufferName, IndexType indexType);

    GLuint getBufferName() const { return _bufferName; }
    IndexType getIndexType() const { return _indexType; }
    // 4 for 32-bit indices, 2 otherwise.
    int32_t getSizePerIndex() const { return _indexType == IndexType::INDEX_TYPE_UINT_32 ? 4 : 2; }

private:
    GLIndexBuffer(GLuint bufferName, IndexType indexType);

    GLuint _bufferName;
    IndexType _indexType;
};

}  // namespace lark
