/*
 * Resolves a few OES and EXT functions through EGL into one process-wide table and forwards calls
 * to them. The has-queries and the wrappers reach the table through loaded(), which runs load() on
 * first use. A wrapper copies the pointer it needs, tests it and only then calls it, so a null
 * entry turns the call into a no-op or a zero result.
 */
#include "lark/gl/GLExtensions.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

namespace lark {

namespace {

struct ExtensionEntryPoints {
    // Set after the first pass even when some lookups came back null, so wrappers don't ask EGL
    // again on each call; only an explicit load() retries.
    bool looked = false;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
    PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;
    PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebuffer = nullptr;
};

ExtensionEntryPoints& entryPoints() {
    static ExtensionEntryPoints points;
    return points;
}

template <typename Function>
void lookUp(Function* function, const char* name) {
    // A pointer already found is kept, which makes a repeated load() cheap and limits it to the
    // null entries.
    if (*function == nullptr) {
        *function = reinterpret_cast<Function>(eglGetProcAddress(name));
    }
}

const ExtensionEntryPoints& loaded() {
    ExtensionEntryPoints& points = entryPoints();
    if (!points.looked) {
        GLExtensions::load();
    }
    return points;
}

}  // namespace

void GLExtensions::load() {
    // Takes the table from entryPoints(), not loaded(): loaded() calls this function while looked
    // is false, and would recurse.
    ExtensionEntryPoints& points = entryPoints();
    lookUp(&points.bindVertexArray, "glBindVertexArrayOES");
    lookUp(&points.genVertexArrays, "glGenVertexArraysOES");
    lookUp(&points.deleteVertexArrays, "glDeleteVertexArraysOES");
    lookUp(&points.mapBuffer, "glMapBufferOES");
    lookUp(&points.unmapBuffer, "glUnmapBufferOES");
    lookUp(&points.discardFramebuffer, "glDiscardFramebufferEXT");
    points.looked = true;
}

bool GLExtensions::hasVertexArrayObject() {
    const ExtensionEntryPoints& points = loaded();
    // The three are used as a set, so one missing pointer counts as no support.
    return points.bindVertexArray != nullptr && points.genVertexArrays != nullptr &&
           points.deleteVertexArrays != nullptr;
}

bool GLExtensions::hasMapBuffer() {
    const ExtensionEntryPoints& points = loaded();
    return points.mapBuffer != nullptr && points.unmapBuffer != nullptr;
}

bool GLExtensions::hasDiscardFramebuffer() {
    return loaded().discardFramebuffer != nullptr;
}

void GLExtensions::bindVertexArrayOES(GLuint array) {
    if (const auto function = loaded().bindVertexArray) {
        function(array);
    }
}

void GLExtensions::genVertexArraysOES(GLsizei n, GLuint* arrays) {
    if (const auto function = loaded().genVertexArrays) {
        function(n, arrays);
    } else if (arrays != nullptr) {
        // Zeroes the output so the caller doesn't read uninitialised names: n = 2 writes arrays[0]
        // and arrays[1], and n = 0 writes nothing.
        for (GLsizei i = 0; i < n; ++i) {
            arrays[i] = 0;
        }
    }
}

void GLExtensions::deleteVertexArraysOES(GLsizei n, const GLuint* arrays) {
    if (const auto function = loaded().deleteVertexArrays) {
        function(n, arrays);
    }
}

void* GLExtensions::mapBufferOES(GLenum target, GLenum access) {
    if (const auto function = loaded().mapBuffer) {
        return function(target, access);
    }
    return nullptr;
}

GLboolean GLExtensions::unmapBufferOES(GLenum target) {
    if (const auto function = loaded().unmapBuffer) {
        return function(target);
    }
    return GL_FALSE;
}

void GLExtensions::discardFramebufferEXT(GLenum target, GLsizei numAttachments, const GLenum* attachments) {
    if (const auto function = loaded().discardFramebuffer) {
        function(target, numAttachments, attachments);
    }
}

}  // namespace lark
