/*
 * Builds an off-screen GLES2 context on EGL and reads its pixels back. create() walks the EGL
 * steps in order, from display to config, context and pbuffer, and stops at the first failure. The
 * handles it gets are stored in the object, whose destructor gives them back whether the build
 * finished or broke off halfway. Reading goes through the shared frame-buffer helper, which works
 * on whatever context is current, so makeCurrent() must come first after another context was used
 * on the thread.
 */
#include "lark/gl/HeadlessGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>

#include "lark/base/Log.h"
#include "lark/gl/EglSurfaceless.h"
#include "lark/gl/FramebufferReadback.h"
#include "lark/gl/GLExtensions.h"

namespace lark {

std::unique_ptr<HeadlessGLContext> HeadlessGLContext::create(int32_t width, int32_t height,
                                                             std::string* failure) {
    // Doubles as the success flag: each failing step fills it, and an empty string after the chain
    // means the context is ready.
    std::string reason;
    std::unique_ptr<HeadlessGLContext> context(new HeadlessGLContext());
    context->_width = width;
    context->_height = height;

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // EGL treats the colour, depth and stencil sizes as minimums, so the chosen config may have
    // more bits than asked for.
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE,
        EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE,
        EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE,
        8,
        EGL_GREEN_SIZE,
        8,
        EGL_BLUE_SIZE,
        8,
        EGL_ALPHA_SIZE,
        8,
        EGL_DEPTH_SIZE,
        24,
        EGL_STENCIL_SIZE,
        8,
        EGL_NONE,
    };
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};

    // Each condition performs one step and its branch handles that step's failure, so a later step
    // runs only when the earlier ones succeeded.
    if (width <= 0 || height <= 0) {
        reason = "the surface size must be positive";
    } else if ((display = egl::surfacelessDisplay(&reason)) == EGL_NO_DISPLAY) {
        // reason set
    } else if (eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
        reason = egl::failureText("eglInitialize");
    } else if (eglChooseConfig(display, configAttributes, &config, 1, &configCount) != EGL_TRUE ||
               configCount < 1) {
        reason = configCount < 1 ? "no EGL config offers RGBA8, depth 24, stencil 8 for GLES2 pbuffers"
                                 : egl::failureText("eglChooseConfig");
    } else if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
        reason = egl::failureText("eglBindAPI(EGL_OPENGL_ES_API)");
    } else {
        // Stored only once the config is chosen and the API bound; after an earlier failure
        // _display stays null and the destructor returns at once.
        context->_display = display;
        context->_context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        if (context->_context == EGL_NO_CONTEXT) {
            context->_context = nullptr;
            reason = egl::failureText("eglCreateContext");
        } else {
            context->_surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
            if (context->_surface == EGL_NO_SURFACE) {
                context->_surface = nullptr;
                reason = egl::failureText("eglCreatePbufferSurface");
            } else if (!context->makeCurrent()) {
                reason = egl::failureText("eglMakeCurrent");
            }
        }
    }

    if (!reason.empty()) {
        log("HeadlessGLContext::create: %s", reason.c_str());
        if (failure != nullptr) {
            *failure = reason;
        }
        // Dropping the unique_ptr here runs the destructor, which destroys the context or surface
        // already made.
        return nullptr;
    }
    // Extension entry points are looked up against the live context.
    GLExtensions::load();
    if (failure != nullptr) {
        failure->clear();
    }
    return context;
}

HeadlessGLContext::~HeadlessGLContext() {
    if (_display == nullptr) {
        return;
    }
    // Unbinds only when this context is the current one, leaving another current context alone.
    // EGL puts off destroying a context while it is current, so the unbinding comes before the
    // destroy calls.
    if (eglGetCurrentContext() == _context) {
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (_surface != nullptr) {
        eglDestroySurface(_display, _surface);
    }
    if (_context != nullptr) {
        eglDestroyContext(_display, _context);
    }
}

bool HeadlessGLContext::makeCurrent() {
    return eglMakeCurrent(_display, _surface, _surface, _context) == EGL_TRUE;
}

void HeadlessGLContext::swapBuffers() {
    eglSwapBuffers(_display, _surface);
}

std::vector<uint8_t> HeadlessGLContext::readPixels(int32_t x, int32_t y, int32_t width,
                                                   int32_t height) const {
    // On a surface 640 wide, x = 639 with width 1 ends at 640 and passes, while x = 640 ends at
    // 641 and is refused. Refusing negative sizes also matters for the helper, which converts them
    // to an unsigned buffer size.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > _width || y + height > _height) {
        return {};
    }
    return gl::readFramebufferRGBA(x, y, width, height);
}

uint32_t HeadlessGLContext::readPixel(int32_t x, int32_t y) const {
    const std::vector<uint8_t> pixel = readPixels(x, y, 1, 1);
    if (pixel.empty()) {
        return 0;
    }
    // Bytes 0x11, 0x22, 0x33, 0x44 give 0x11223344. The first three are widened before the shift
    // because a plain byte would promote to signed int, and 0xFF << 24 does not fit there. A fully
    // transparent black pixel also gives 0.
    return (uint32_t{pixel[0]} << 24) | (uint32_t{pixel[1]} << 16) | (uint32_t{pixel[2]} << 8) | pixel[3];
}

}  // namespace lark
