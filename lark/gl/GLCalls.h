// The GL functions that the engine's hot paths call, as one table of
// function pointers.
//
// The GL state cache and the cached uniform uploads of programs reach the
// driver through gl::calls, which costs one indirect call. By default every
// entry is the driver's own function (the vertex-array entry goes through
// the null-safe extension wrapper). Tests swap entries for wrappers that
// count or journal calls and put the saved table back afterwards; nothing
// else writes it. Main thread only.
#pragma once

#include <GLES2/gl2.h>

namespace lark {

struct GLCalls {
    // Program and texture state.
    void (*useProgram)(GLuint program);
    void (*deleteProgram)(GLuint program);
    void (*activeTexture)(GLenum texture);
    void (*bindTexture)(GLenum target, GLuint texture);
    void (*deleteTextures)(GLsizei n, const GLuint* textures);
    // Blending.
    void (*enable)(GLenum cap);
    void (*disable)(GLenum cap);
    void (*blendFunc)(GLenum sfactor, GLenum dfactor);
    // Vertex arrays and buffers.
    void (*bindVertexArray)(GLuint array);
    void (*enableVertexAttribArray)(GLuint index);
    void (*disableVertexAttribArray)(GLuint index);
    void (*bindBuffer)(GLenum target, GLuint buffer);
    void (*vertexAttribPointer)(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                const void* pointer);
    // Drawing.
    void (*drawArrays)(GLenum mode, GLint first, GLsizei count);
    void (*drawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);
    // Uniform uploads.
    void (*uniform1i)(GLint location, GLint v0);
    void (*uniform2i)(GLint location, GLint v0, GLint v1);
    void (*uniform3i)(GLint location, GLint v0, GLint v1, GLint v2);
    void (*uniform4i)(GLint location, GLint v0, GLint v1, GLint v2, GLint v3);
    void (*uniform1f)(GLint location, GLfloat v0);
    void (*uniform2f)(GLint location, GLfloat v0, GLfloat v1);
    void (*uniform3f)(GLint location, GLfloat v0, GLfloat v1, GLfloat v2);
    void (*uniform4f)(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3);
    void (*uniform1fv)(GLint location, GLsizei count, const GLfloat* value);
    void (*uniform2fv)(GLint location, GLsizei count, const GLfloat* value);
    void (*uniform3fv)(GLint location, GLsizei count, const GLfloat* value);
    void (*uniform4fv)(GLint location, GLsizei count, const GLfloat* value);
    void (*uniformMatrix2fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
    void (*uniformMatrix3fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
    void (*uniformMatrix4fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);

    // The table that calls the driver.
    static GLCalls driver();
};

namespace gl {

// The table every cached GL path calls through.
extern GLCalls calls;

// Enables or disables a capability through the table.
inline void setEnabled(GLenum cap, bool enabled) {
    if (enabled) {
        calls.enable(cap);
    } else {
        calls.disable(cap);
    }
}

}  // namespace gl
}  // namespace lark
