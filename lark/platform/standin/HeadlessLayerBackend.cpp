/*
 * Shows a frame either by trading storage or by copying it. When contents need not be kept, two
 * images take turns: the one just drawn becomes the shown image, and the render buffer gets the
 * other's storage for the next frame. Otherwise, or when the trade is not possible, the frame is
 * blitted into a pbuffer. Reading back follows the path last used: a non-null _shownImage is read
 * through a temporary frame buffer, a null one means the pbuffer. The trade works on the current
 * render-buffer binding, so the layer's render buffer must be bound when presenting.
 */
#include "lark/platform/standin/HeadlessLayerBackend.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <string>

#include "lark/base/Log.h"
#include "lark/gl/FramebufferReadback.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/EglDisplay.h"
#include "lark/platform/standin/FramebufferBindings.h"
#include "lark/platform/standin/RenderbufferImage.h"

namespace lark {
namespace standin {

namespace {

// The colour formats a layer gives its render buffer; a second buffer of
// the same format is made for the other image.
bool isLayerColorFormat(GLint format) {
    return format == GL_RGBA8_OES || format == GL_RGB565;
}

}  // namespace

HeadlessLayerBackend::~HeadlessLayerBackend() {
    if (_surface != nullptr) {
        // EGL keeps a surface that is still current until it is released.
        eglDestroySurface(_display, _surface);
    }
}

bool HeadlessLayerBackend::present(EAGLContext& context, GLuint framebuffer, int32_t width, int32_t height,
                                   bool keepContents) {
    // When swapImages returns false it has not yet switched the shown image or the render buffer's
    // storage, so the copy below can still take the frame.
    if (!keepContents && !_alwaysCopy && swapImages(context, width, height)) {
        _width = width;
        _height = height;
        return true;
    }
    return copyToSurface(context, framebuffer, width, height);
}

// Also forgets an earlier refusal, so the next present tries again to build a pair, this time from
// the new storage.
void HeadlessLayerBackend::storageReplaced() {
    // The shown image stays until the next present shows another.
    _images[0].reset();
    _images[1].reset();
    _drawnImage = 0;
    _imagesRefused = false;
}

bool HeadlessLayerBackend::swapImages(EAGLContext& context, int32_t width, int32_t height) {
    if (_images[0] == nullptr) {
        // A refusal is remembered, so later presents go straight to the copy until storageReplaced
        // clears it.
        if (_imagesRefused || !makeImages(context, width, height)) {
            _imagesRefused = true;
            return false;
        }
    }
    const RenderbufferImage& drawn = *_images[_drawnImage];
    if (drawn.getWidth() != width || drawn.getHeight() != height) {
        // The render buffer was given storage behind the layer's back.
        return false;
    }
    // Sharing ownership keeps the presented storage alive even after storageReplaced drops the
    // pair. With _drawnImage at 0, image 0 is shown and image 1 goes into the render buffer; the
    // next present reverses them.
    _shownImage = _images[_drawnImage];
    _drawnImage = 1 - _drawnImage;
    _images[_drawnImage]->storeInBoundRenderbuffer();
    // The frame is handed to the driver now, as a swap would, rather than
    // when the next frame first draws.
    glFlush();
    return true;
}

bool HeadlessLayerBackend::makeImages(EAGLContext& context, int32_t width, int32_t height) {
    if (!RenderbufferImage::supported(context.getEGLDisplay())) {
        if (!_copyLogged) {
            log("HeadlessLayerBackend: the driver cannot share render-buffer storage (EGL images); presents "
                "copy the frame");
            _copyLogged = true;
        }
        return false;
    }
    GLint layerRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &layerRenderbuffer);
    GLint format = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    if (!isLayerColorFormat(format)) {
        log("HeadlessLayerBackend: a render buffer of format 0x%04X is copied at present", format);
        return false;
    }
    // The storage the frame was drawn into becomes the first image, so
    // this present needs no copy either.
    std::shared_ptr<RenderbufferImage> drawn =
        RenderbufferImage::fromRenderbuffer(context.getEGLDisplay(), context.getEGLContext(),
                                            static_cast<GLuint>(layerRenderbuffer), width, height);
    if (drawn == nullptr) {
        return false;
    }
    GLuint spare = 0;
    glGenRenderbuffers(1, &spare);
    glBindRenderbuffer(GL_RENDERBUFFER, spare);
    glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(format), width, height);
    std::shared_ptr<RenderbufferImage> other = RenderbufferImage::fromRenderbuffer(
        context.getEGLDisplay(), context.getEGLContext(), spare, width, height);
    // Put back before the null check, so the layer's render buffer is bound again whether or not
    // the second image was made.
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(layerRenderbuffer));
    // The image holds the storage on its own.
    glDeleteRenderbuffers(1, &spare);
    if (other == nullptr) {
        return false;
    }
    // Stored only when both exist: swapImages tests _images[0] alone and then relies on the whole
    // pair.
    _images[0] = std::move(drawn);
    _images[1] = std::move(other);
    _drawnImage = 0;
    return true;
}

// Keeps the pbuffer while the size is unchanged. A replacement is created before the old one is
// destroyed, so a failure leaves the old surface and its recorded size in place.
bool HeadlessLayerBackend::ensureSurface(int32_t width, int32_t height) {
    if (_surface != nullptr && width == _surfaceWidth && height == _surfaceHeight) {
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
    _surfaceWidth = width;
    _surfaceHeight = height;
    return true;
}

bool HeadlessLayerBackend::copyToSurface(EAGLContext& context, GLuint framebuffer, int32_t width,
                                         int32_t height) {
    // Counted before the work, so a present that fails below is included.
    ++_copiedPresents;
    if (!ensureSurface(width, height)) {
        return false;
    }
    // Bound by the previous present already, unless another context or
    // surface was made current since.
    const bool bound = eglGetCurrentContext() == context.getEGLContext() &&
                       eglGetCurrentSurface(EGL_DRAW) == _surface &&
                       eglGetCurrentSurface(EGL_READ) == _surface;
    // Frame buffer 0 means the pbuffer only while this surface is current, so the blit depends on
    // this call. The context stays current on the pbuffer after the present.
    if (!bound && eglMakeCurrent(_display, _surface, _surface, context.getEGLContext()) != EGL_TRUE) {
        log("HeadlessLayerBackend: the pbuffer cannot be made current (EGL error 0x%04X)",
            static_cast<unsigned>(eglGetError()));
        return false;
    }
    // From here on readShownPixels must turn to the pbuffer, which it does when there is no shown
    // image.
    _shownImage.reset();
    _width = width;
    _height = height;
    bool copied = false;
    // Without ES 3 there is no blit, so the result stays false. The block also ends the life of
    // the saved bindings, putting them back before the swap.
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
    return _shownImage != nullptr ? readShownImage(context) : readSurface(context);
}

std::vector<uint8_t> HeadlessLayerBackend::readShownImage(EAGLContext& context) const {
    // No surface is needed, because the pixels are read through a frame buffer object. A context
    // that is already current keeps the surface it has.
    if (eglGetCurrentContext() != context.getEGLContext() &&
        eglMakeCurrent(context.getEGLDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, context.getEGLContext()) !=
            EGL_TRUE) {
        return {};
    }
    FramebufferBindings savedFramebuffers(context.hasES3());
    GLint savedRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &savedRenderbuffer);
    // A render buffer and frame buffer of the reader's own, holding the
    // shown image: the layer's render buffer holds the next frame.
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glGenFramebuffers(1, &framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    _shownImage->storeInBoundRenderbuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    std::vector<uint8_t> pixels;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        pixels = gl::readFramebufferRGBA(0, 0, _shownImage->getWidth(), _shownImage->getHeight());
    } else {
        log("HeadlessLayerBackend: the shown frame cannot be read back");
    }
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(savedRenderbuffer));
    // Deleting the bound frame buffer resets its binding to 0; savedFramebuffers then rebinds the
    // caller's when the function returns.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    return pixels;
}

std::vector<uint8_t> HeadlessLayerBackend::readSurface(EAGLContext& context) const {
    // The pbuffer has to be current for frame buffer 0 to mean it, and the context remains current
    // on it afterwards.
    if (_surface == nullptr || !context.hasES3() ||
        eglMakeCurrent(_display, _surface, _surface, context.getEGLContext()) != EGL_TRUE) {
        return {};
    }
    // Taken after the context is made current, since the bindings are read from whichever context
    // is current. Both are saved because binding GL_FRAMEBUFFER on ES 3 changes the read and the
    // draw binding together.
    FramebufferBindings saved(true);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return gl::readFramebufferRGBA(0, 0, _surfaceWidth, _surfaceHeight);
}

}  // namespace standin
}  // namespace lark
