// Saves the read and draw frame-buffer bindings and puts them back, so that
// presenting and resolving leave the engine's binding as they found it.
// ES 2 has one binding for both; ES 3 has two.
#pragma once

#include <GLES2/gl2.h>

namespace lark {
namespace standin {

// ES 3 binding points and limits, not named by the ES 2 headers.
constexpr GLenum kGLReadFramebuffer = 0x8CA8;
constexpr GLenum kGLDrawFramebuffer = 0x8CA9;
constexpr GLenum kGLReadFramebufferBinding = 0x8CAA;
constexpr GLenum kGLMaxSamples = 0x8D57;

class FramebufferBindings {
public:
    explicit FramebufferBindings(bool separateReadAndDraw) : _separate(separateReadAndDraw) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_draw);
        if (_separate) {
            glGetIntegerv(kGLReadFramebufferBinding, &_read);
        } else {
            _read = _draw;
        }
    }
    ~FramebufferBindings() {
        if (_separate) {
            glBindFramebuffer(kGLReadFramebuffer, static_cast<GLuint>(_read));
            glBindFramebuffer(kGLDrawFramebuffer, static_cast<GLuint>(_draw));
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_draw));
        }
    }
    FramebufferBindings(const FramebufferBindings&) = delete;
    FramebufferBindings& operator=(const FramebufferBindings&) = delete;

private:
    bool _separate;
    GLint _read = 0;
    GLint _draw = 0;
};

}  // namespace standin
}  // namespace lark
