// The platform backend, chosen once at start-up.
//
// HEADLESS: surfaces are EGL pbuffers and the run loop is paced by a steady
// 60 Hz clock. WINDOW: surfaces are SDL2 windows with a GLES2 context, the
// buffer swap waits for vsync, the mouse acts as one finger and URLs open in
// the desktop's handler. Surfaces made here are owned here until shutDown.
#pragma once

#include <GLES2/gl2.h>

#include "lark/core/math/Rect.h"

namespace lark {
namespace standin {

class Surface;

class Platform {
public:
    enum class Backend { HEADLESS, WINDOW };

    // WINDOW when a display is named in the environment.
    static Backend chooseFromEnvironment();
    // False (and nothing changes) when a backend was already started or the
    // window system cannot be started.
    static bool start(Backend backend);
    // The started backend; HEADLESS is started on first need.
    static Backend getBackend();

    // A new surface with frame `framePoints` (points) on the backend.
    static Surface* createSurface(const Rect& framePoints, bool rgba8, GLenum depthFormat);
    // Destroys the surfaces made here and forgets the backend.
    static void shutDown();
};

}  // namespace standin
}  // namespace lark
