#include "lark/platform/standin/HeadlessLayerBackend.h"

#include <EGL/egl.h>

#include <string>

#include "lark/core/Log.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/EglDisplay.h"
#include "lark/platform/standin/FramebufferBindings.h"

namespace lark {
namespace standin {

HeadlessLayerBackend::~HeadlessLayerBackend() {
    if (_surface != nullptr) {
        // EGL keeps a surface that is still current until it is released.
        eglDestroySurface(_display, _surface);
    }
}

bool HeadlessLayerBackend::ensureSurface(int32_t width, int32_t height) {
    if (_surface != nullptr && width == _width && height == _height) {
        return true;
    }
    void* config = nullptr;
    std::string failure;
    if (!EglDisplay::get(&_display, &config, &failure)) {
        log("HeadlessLayerBackend: %s", failure.c_str());
        return false;
    }
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(_display, config, attributes);
    if (surface == EGL_NO_SURFACE) {
        log("HeadlessLayerBackend: no %d x %d pbuffer (EGL error 0x%04X)", width, height,
            static_cast<unsigned>(eglGetError()));
        return false;
    }
    if (_surface != nullptr) {
        eglDestroySurface(_display, _surface);
    }
    _surface = surface;
    _width = width;
    _height = height;
    return true;
}

bool HeadlessLayerBackend::present(EAGLContext& context, GLuint framebuffer, int32_t width, int32_t height) {
    if (!ensureSurface(width, height)) {
        return false;
    }
    // Bound by the previous present already, unless another context or
    // surface was made current since.
    const bool bound = eglGetCurrentContext() == context.getEGLContext() &&
                       eglGetCurrentSurface(EGL_DRAW) == _surface &&
                       eglGetCurrentSurface(EGL_READ) == _surface;
    if (!bound && eglMakeCurrent(_display, _surface, _surface, context.getEGLContext()) != EGL_TRUE) {
        log("HeadlessLayerBackend: the pbuffer cannot be made current (EGL error 0x%04X)",
            static_cast<unsigned>(eglGetError()));
        return false;
    }
    bool copied = false;
    if (context.hasES3()) {
        FramebufferBindings saved(true);
        glBindFramebuffer(kGLReadFramebuffer, framebuffer);
        glBindFramebuffer(kGLDrawFramebuffer, 0);
        copied = context.blitColor(width, height);
    }
    eglSwapBuffers(_display, _surface);
    return copied;
}

std::vector<uint8_t> HeadlessLayerBackend::readShownPixels(EAGLContext& context) const {
    if (_surface == nullptr || !context.hasES3() ||
        eglMakeCurrent(_display, _surface, _surface, context.getEGLContext()) != EGL_TRUE) {
        return {};
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4u);
    FramebufferBindings saved(true);
    glBindFramebuffer(kGLReadFramebuffer, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace standin
}  // namespace lark
