/*
 * Keeps a key-ordered map of streams, each pairing a retained vertex buffer with an attribute
 * layout. setStream() checks its input before touching the map, so use() can dereference each
 * buffer and shift by each location unchecked. use() walks the map twice: first to build the
 * enable mask, then to set the pointers.
 */
#include "lark/renderer/VertexStreams.h"

#include "lark/base/Log.h"
#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/GLVertexBuffer.h"

namespace lark {

VertexStreams::~VertexStreams() {
    for (auto& entry : _streams) {
        entry.second.buffer->release();
    }
}

bool VertexStreams::setStream(int32_t key, GLVertexBuffer* buffer, const VertexStreamAttribute& attribute) {
    if (buffer == nullptr) {
        log("VertexStreams::setStream: stream %d has no vertex buffer; ignored", key);
        return false;
    }
    if (attribute.semantic < 0 || attribute.semantic > 15) {
        log("VertexStreams::setStream: stream %d feeds attribute location %d, outside 0-15; ignored", key,
            attribute.semantic);
        return false;
    }
    // Retaining before releasing the old buffer matters when both are the same object: the other
    // order could destroy it in between.
    buffer->retain();
    Stream& stream = _streams[key];
    // The map creates a missing entry with a null buffer, so a new key has nothing to release.
    if (stream.buffer != nullptr) {
        stream.buffer->release();
    }
    stream.buffer = buffer;
    stream.attribute = attribute;
    return true;
}

void VertexStreams::removeStream(int32_t key) {
    const auto found = _streams.find(key);
    if (found != _streams.end()) {
        found->second.buffer->release();
        _streams.erase(found);
    }
}

void VertexStreams::use() const {
    uint32_t flags = 0;
    for (const auto& entry : _streams) {
        // One bit per location: streams feeding locations 0 and 2 give 1 | 4 = 5.
        flags |= 1u << entry.second.attribute.semantic;
    }
    GLStateCache::enableVertexAttribs(flags);

    bool anyBound = false;
    GLuint boundBuffer = 0;
    for (const auto& entry : _streams) {
        const Stream& stream = entry.second;
        const GLuint name = stream.buffer->getBufferName();
        // anyBound forces the first bind even if the name is 0, the starting value of boundBuffer.
        // Streams with buffer names 7, 7, 9 cause two binds.
        if (!anyBound || name != boundBuffer) {
            gl::calls.bindBuffer(GL_ARRAY_BUFFER, name);
            boundBuffer = name;
            anyBound = true;
        }
        const VertexStreamAttribute& attribute = stream.attribute;
        // The bound buffer makes the last argument a byte offset, and the stride comes from the
        // buffer.
        gl::calls.vertexAttribPointer(static_cast<GLuint>(attribute.semantic), attribute.size, attribute.type,
                                      attribute.normalize ? GL_TRUE : GL_FALSE,
                                      stream.buffer->getSizePerVertex(),
                                      reinterpret_cast<const void*>(static_cast<intptr_t>(attribute.offset)));
    }
}

}  // namespace lark
