// A set of vertex streams: per attribute location, the vertex buffer it
// reads and how one vertex's component sits in it.
//
// use() enables exactly the streams' attribute arrays through the GL state
// cache and points each at its buffer, binding GL_ARRAY_BUFFER only when
// the buffer changes from one stream to the next (in key order). Entries
// retain their buffers. Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>

namespace lark {

class GLVertexBuffer;

struct VertexStreamAttribute {
    bool normalize = false;
    // Byte offset within one vertex.
    int32_t offset = 0;
    // The attribute location the stream feeds.
    int32_t semantic = 0;
    GLenum type = GL_FLOAT;
    int32_t size = 0;
};

class VertexStreams {
public:
    struct Stream {
        GLVertexBuffer* buffer = nullptr;
        VertexStreamAttribute attribute;
    };

    VertexStreams() = default;
    ~VertexStreams();
    VertexStreams(const VertexStreams&) = delete;
    VertexStreams& operator=(const VertexStreams&) = delete;

    // Replaces the stream under the key; a null buffer or a location outside
    // 0-15 is refused.
    bool setStream(int32_t key, GLVertexBuffer* buffer, const VertexStreamAttribute& attribute);
    void removeStream(int32_t key);
    const std::map<int32_t, Stream>& getStreams() const { return _streams; }

    void use() const;

private:
    std::map<int32_t, Stream> _streams;
};

}  // namespace lark
