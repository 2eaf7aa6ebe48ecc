// The platform backend, chosen once at start-up, and the window hierarchy.
//
// HEADLESS: a layer's drawable is an EGL pbuffer and the run loop is paced
// by a steady 60 Hz clock. WINDOW: a layer's drawable is an SDL2 window
// (the mouse acts as one finger, URLs open in the desktop's handler), also
// paced at 60 Hz; on X11 a display lost under the window ends the run
// (X11DisplayWatch.h, DisplayLoss.h). Views placed in the window hierarchy are owned by it
// until shutDown.
#pragma once

#include <memory>

#include "lark/base/math/Rect.h"

namespace lark {
namespace standin {

class LayerBackend;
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

    // The drawable for a new layer with frame `framePoints` on the backend;
    // null (with a log line) when it cannot be made.
    static std::unique_ptr<LayerBackend> createLayerBackend(const Rect& framePoints);

    // Places `view` in the window: the hierarchy owns it from now on, tells
    // it that it moved to the window and lays it out. Returns the view.
    static Surface* addToWindow(std::unique_ptr<Surface> view);
    // Destroys the views of the window and forgets the backend.
    static void shutDown();
};

}  // namespace standin
}  // namespace lark
