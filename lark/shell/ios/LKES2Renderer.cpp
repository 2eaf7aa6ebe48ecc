/*
 * Sets up the GL objects in two stages, because storage can be sized only once there is a layer.
 * Initialisation makes the context current and generates the frame buffers and the colour buffer.
 * Each resizeFromLayer call then allocates storage, starting with the colour buffer, whose
 * measured size the multisample and depth buffers take. resizeFromLayer does not switch contexts,
 * so its caller must have this renderer's context current. The destructor does switch, and
 * afterwards restores the context that was current before.
 */
#include "lark/shell/ios/LKES2Renderer.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "lark/base/Log.h"
#include "lark/platform/standin/AssertionHandler.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/EAGLLayer.h"

namespace lark {

// When initialisation fails, the half-built renderer is destroyed on return. Its context is
// already null by then, so the destructor makes no GL calls.
std::unique_ptr<LKES2Renderer> LKES2Renderer::create(
    GLenum depthFormat, GLenum pixelFormat, const std::shared_ptr<standin::EAGLSharegroup>& sharegroup,
    bool multiSampling, unsigned int numberOfSamples) {
    std::unique_ptr<LKES2Renderer> renderer(new (std::nothrow) LKES2Renderer());
    if (renderer == nullptr || !renderer->initWithDepthFormat(depthFormat, pixelFormat, sharegroup,
                                                              multiSampling, numberOfSamples)) {
        return nullptr;
    }
    return renderer;
}

// glGetError returns a recorded error and clears it, so what is logged may come from any GL call
// since the last check, not only from the line named.
void LKES2Renderer::checkGLError(const char* function, int line) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log("OpenGL error 0x%04X in %s %d", error, function, line);
    }
}

bool LKES2Renderer::initWithDepthFormat(GLenum depthFormat, GLenum pixelFormat,
                                        const std::shared_ptr<standin::EAGLSharegroup>& sharegroup,
                                        bool multiSampling, unsigned int numberOfSamples) {
    _context = standin::EAGLContext::create(standin::EAGLContext::RenderingAPI::OpenGLES2, sharegroup);
    // The GL calls below need a current context. On failure the context is dropped, which tells
    // the destructor that there is nothing to delete.
    if (_context == nullptr || !_context->makeCurrent()) {
        _context.reset();
        return false;
    }
    _depthFormat = depthFormat;
    _pixelFormat = pixelFormat;
    _multiSampling = multiSampling;

    glGenFramebuffers(1, &_defaultFramebuffer);
    LARK_PLATFORM_ASSERT(_defaultFramebuffer != 0, "Can't create default frame buffer");
    glGenRenderbuffers(1, &_colorRenderbuffer);
    LARK_PLATFORM_ASSERT(_colorRenderbuffer != 0, "Can't create default render buffer");
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    // The colour buffer has no storage yet, so this frame buffer cannot be complete until
    // resizeFromLayer has run.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorRenderbuffer);

    if (_multiSampling) {
        const GLint maxSamples = _context->getMaxSamples();
        // A negative limit is raised to 0 before the cast, since as an unsigned value it would be
        // huge and let any request through. A limit of 4 with 8 samples requested gives 4.
        _samplesToUse = std::min(static_cast<unsigned int>(std::max(maxSamples, 0)), numberOfSamples);
        glGenFramebuffers(1, &_msaaFramebuffer);
        LARK_PLATFORM_ASSERT(_msaaFramebuffer != 0, "Can't create default MSAA frame buffer");
        // Drawing goes to the multisample buffer; present resolves it.
        glBindFramebuffer(GL_FRAMEBUFFER, _msaaFramebuffer);
    }
    checkGLError(__func__, __LINE__);
    return true;
}

bool LKES2Renderer::resizeFromLayer(standin::EAGLLayer* layer) {
    // Attachments below go to the frame buffer that is drawn into, whatever
    // the engine left bound.
    glBindFramebuffer(GL_FRAMEBUFFER, _multiSampling ? _msaaFramebuffer : _defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    // Storage goes to whichever render buffer is bound, so the colour buffer has to be bound
    // first.
    _context->renderbufferStorage(GL_RENDERBUFFER, layer);
    GLint width = 0;
    GLint height = 0;
    // The layer decides the size in pixels, so it is read back here; the buffers attached beside
    // the colour buffer must have the same size.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    _backingWidth = width;
    _backingHeight = height;

    if (_multiSampling) {
        if (_msaaColorbuffer != 0) {
            glDeleteRenderbuffers(1, &_msaaColorbuffer);
            _msaaColorbuffer = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _msaaFramebuffer);
        glGenRenderbuffers(1, &_msaaColorbuffer);
        LARK_PLATFORM_ASSERT(_msaaColorbuffer != 0, "Can't create MSAA color buffer");
        glBindRenderbuffer(GL_RENDERBUFFER, _msaaColorbuffer);
        _context->renderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(_samplesToUse),
                                                 _pixelFormat, _backingWidth, _backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaColorbuffer);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            log("LKES2Renderer::resizeFromLayer: the multisample frame buffer is not complete (0x%04X)",
                status);
            return false;
        }
    }
    checkGLError(__func__, __LINE__);

    if (_depthFormat != 0) {
        // The depth buffer keeps its name across resizes and only gets new storage, while the
        // multisample colour buffer is deleted and generated again.
        if (_depthBuffer == 0) {
            glGenRenderbuffers(1, &_depthBuffer);
            LARK_PLATFORM_ASSERT(_depthBuffer != 0, "Can't create depth buffer");
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        if (_multiSampling) {
            _context->renderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(_samplesToUse),
                                                     _depthFormat, _backingWidth, _backingHeight);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, _depthFormat, _backingWidth, _backingHeight);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        // This format packs depth and stencil together, so one buffer serves both attachment
        // points. With other depth formats no stencil is attached.
        if (_depthFormat == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    }
    checkGLError(__func__, __LINE__);
    // With multisampling this is a second check of the same frame buffer, now including any depth
    // attachment.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("LKES2Renderer::resizeFromLayer: the frame buffer is not complete (0x%04X)", status);
        return false;
    }
    return true;
}

void LKES2Renderer::deleteBuffers() {
    for (GLuint* framebuffer : {&_defaultFramebuffer, &_msaaFramebuffer}) {
        if (*framebuffer != 0) {
            glDeleteFramebuffers(1, framebuffer);
            *framebuffer = 0;
        }
    }
    for (GLuint* renderbuffer : {&_colorRenderbuffer, &_depthBuffer, &_msaaColorbuffer}) {
        if (*renderbuffer != 0) {
            glDeleteRenderbuffers(1, renderbuffer);
            *renderbuffer = 0;
        }
    }
}

LKES2Renderer::~LKES2Renderer() {
    if (_context == nullptr) {
        return;
    }
    // GL names belong to a context: deleting them while another context is
    // current would delete that context's objects.
    standin::EAGLContext* previous = standin::EAGLContext::getCurrentContext();
    if (_context->makeCurrent()) {
        deleteBuffers();
    }
    // When there is no other context to go back to, none is left current, so the one destroyed
    // below is not still in use.
    if (previous != nullptr && previous != _context.get()) {
        previous->makeCurrent();
    } else {
        standin::EAGLContext::setCurrentContext(nullptr);
    }
    _context.reset();
}

std::string LKES2Renderer::description() const {
    char text[96];
    // Only the low 32 bits of the address are printed, to fit the eight digits: 0x123456789 shows
    // as 23456789.
    std::snprintf(text, sizeof(text), "<LKES2Renderer = %08X | size = %ix%i>",
                  static_cast<unsigned int>(reinterpret_cast<uintptr_t>(this) & 0xFFFFFFFFu), _backingWidth,
                  _backingHeight);
    return text;
}

}  // namespace lark
