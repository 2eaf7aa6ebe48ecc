#include "lark/gl/GLCalls.h"

#include "lark/gl/GLExtensions.h"

namespace lark {

namespace {

// Constant-initialised, so the table is ready before any static constructor
// of another file runs.
constexpr GLCalls kDriverCalls{
    glUseProgram,
    glDeleteProgram,
    glActiveTexture,
    glBindTexture,
    glDeleteTextures,
    glEnable,
    glDisable,
    glBlendFunc,
    GLExtensions::bindVertexArrayOES,
    glEnableVertexAttribArray,
    glDisableVertexAttribArray,
    glBindBuffer,
    glVertexAttribPointer,
    glDrawArrays,
    glDrawElements,
    glUniform1i,
    glUniform2i,
    glUniform3i,
    glUniform4i,
    glUniform1f,
    glUniform2f,
    glUniform3f,
    glUniform4f,
    glUniform1fv,
    glUniform2fv,
    glUniform3fv,
    glUniform4fv,
    glUniformMatrix2fv,
    glUniformMatrix3fv,
    glUniformMatrix4fv,
};

}  // namespace

GLCalls GLCalls::driver() {
    return kDriverCalls;
}

namespace gl {

GLCalls calls = kDriverCalls;

}  // namespace gl
}  // namespace lark
