/*
 * Fetches Mesa's surfaceless display and words EGL failures for the caller.
 */
#include "lark/gl/EglSurfaceless.h"

#include <EGL/eglext.h>

#include <cstdio>

namespace lark {
namespace egl {

std::string failureText(const char* step) {
    char text[128];
    // eglGetError also clears the thread's error, so it must be read once, straight after the
    // failed step.
    std::snprintf(text, sizeof(text), "%s failed (EGL error 0x%04X)", step,
                  static_cast<unsigned>(eglGetError()));
    return text;
}

EGLDisplay surfacelessDisplay(std::string* failure) {
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The extension's function is looked up at run time; a missing one sets no EGL error to
    // report.
    if (getPlatformDisplay == nullptr) {
        *failure = "eglGetPlatformDisplayEXT is not available";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        *failure = failureText("eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA)");
    }
    return display;
}

}  // namespace egl
}  // namespace lark
