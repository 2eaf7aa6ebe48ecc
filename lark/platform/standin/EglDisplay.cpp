/*
 * Sets up one EGL display and config on the first call and hands out the same pair afterwards. The
 * pair lives in a function-local static that is marked ready only once the display, its
 * initialisation and the config choice have all succeeded. After a failure the next call therefore
 * starts over.
 */
#include "lark/platform/standin/EglDisplay.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "lark/gl/EglSurfaceless.h"

namespace lark {
namespace standin {

namespace {

struct DisplayState {
    bool ready = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
};

DisplayState& state() {
    static DisplayState displayState;
    return displayState;
}

}  // namespace

bool EglDisplay::get(void** display, void** config, std::string* failure) {
    DisplayState& shared = state();
    if (!shared.ready) {
        EGLDisplay candidate = egl::surfacelessDisplay(failure);
        if (candidate == EGL_NO_DISPLAY) {
            return false;
        }
        if (eglInitialize(candidate, nullptr, nullptr) != EGL_TRUE) {
            *failure = egl::failureText("eglInitialize");
            return false;
        }
        // EGL treats the channel sizes as minimums, so a config with deeper channels can match
        // too.
        const EGLint attributes[] = {EGL_SURFACE_TYPE,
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
                                     EGL_NONE};
        EGLConfig chosen = nullptr;
        EGLint count = 0;
        // The call can succeed with no matching config, so the count has to be tested as well.
        if (eglChooseConfig(candidate, attributes, &chosen, 1, &count) != EGL_TRUE || count < 1) {
            *failure = count < 1 ? std::string("no EGL config offers RGBA8 GLES2 pbuffers")
                                 : egl::failureText("eglChooseConfig");
            return false;
        }
        shared.display = candidate;
        shared.config = chosen;
        shared.ready = true;
    }
    *display = shared.display;
    *config = shared.config;
    return true;
}

}  // namespace standin
}  // namespace lark
