// What a script's draw makes GL read, checked before GL runs it.
//
// GL reads every vertex a draw names from each attribute array the current
// program reads, and every index of drawElements from the element buffer;
// it checks none of it. So before a draw: no draw names more vertices or
// indices than kMaxDrawVertices; each attribute array the program reads
// must lie in a buffer (the engine's own draws leave arrays enabled that
// point into its memory, which a script's draw would read past) holding
// the highest vertex the draw names; and the indices of drawElements must
// lie in an element buffer whose contents the script uploaded, so that
// their highest index is known. Each refusal is one log line naming the
// call and the cause.
#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace gldata {

// The most vertices (or indices) one draw call of a script names. A frame
// of a game draws a small part of that; llvmpipe takes about 0.4 s for so
// many points, and the watchdog cannot stop a call into GL.
constexpr GLsizei kMaxDrawVertices = 1 << 24;

// The index data scripts upload into the buffers they made, by buffer
// name: what drawElements reads its highest index from. Only buffers a
// script made are followed (the engine never writes into those); data
// uploaded to one through the array target leaves its indices unknown. One
// per process, as the GL context is.
class ScriptIndexBuffers {
public:
    static ScriptIndexBuffers& shared();

    void created(GLuint name);
    void deleted(GLuint name);
    // After glBufferData into the buffer bound to `target` (the whole data,
    // or null for a store of `size` bytes left undefined).
    void replaced(GLenum target, const void* data, std::size_t size);
    // After glBufferSubData into the buffer bound to `target`.
    void changed(GLenum target, std::size_t offset, const void* data, std::size_t size);

    // The highest of `count` indices of `type` from byte `offset` of the
    // element buffer bound now; false when its contents are unknown or do
    // not hold them (logged, with `function` naming the call).
    bool highestIndex(GLenum type, std::size_t offset, GLsizei count, const char* function,
                      uint32_t* highest) const;

private:
    struct Indices {
        bool known = false;
        std::vector<uint8_t> bytes;
    };
    Indices* boundTo(GLenum target);

    std::unordered_map<GLuint, Indices> _buffers;
};

// Whether every attribute array the current program reads lies in a buffer
// holding vertex `lastVertex` (logged when not, with `function` naming the
// call). True when no program is in use.
bool vertexArraysHold(uint32_t lastVertex, const char* function);

}  // namespace gldata
