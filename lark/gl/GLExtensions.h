// GL extension entry points that the driver library does not export.
//
// glvnd's libGLESv2 leaves out the OES/EXT functions (vertex-array objects,
// buffer mapping, frame-buffer discard); they are looked up here, once, with
// eglGetProcAddress. Each wrapper is safe to call when the driver lacks the
// function: it does nothing and answers 0 / null. load() runs by itself on
// the first call of any wrapper; calling it again after a context exists
// retries whatever was missing. Main thread only.
#pragma once

#include <GLES2/gl2.h>

namespace lark {

class GLExtensions {
public:
    // Looks up every entry point that is still missing.
    static void load();

    // Whether the entry points were found. glvnd hands out dispatch stubs
    // for names it does not know, so the context's extension string is what
    // tells whether the extension really works.
    static bool hasVertexArrayObject();
    static bool hasMapBuffer();
    static bool hasDiscardFramebuffer();

    static void bindVertexArrayOES(GLuint array);
    static void genVertexArraysOES(GLsizei n, GLuint* arrays);
    static void deleteVertexArraysOES(GLsizei n, const GLuint* arrays);
    // Null when the function is missing.
    static void* mapBufferOES(GLenum target, GLenum access);
    // GL_FALSE when the function is missing.
    static GLboolean unmapBufferOES(GLenum target);
    static void discardFramebufferEXT(GLenum target, GLsizei numAttachments, const GLenum* attachments);
};

}  // namespace lark
