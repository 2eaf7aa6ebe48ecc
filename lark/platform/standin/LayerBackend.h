// Where a layer's pixels are shown: the drawable behind an EAGL layer.
//
// Backends: HeadlessLayerBackend (an EGL pbuffer: nothing on screen, the
// presented pixels can be read back) and SdlLayerBackend (an SDL2 window,
// which also reports the view's touches and window events).
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>

namespace lark {
namespace standin {

class EAGLContext;
class Surface;

class LayerBackend {
public:
    virtual ~LayerBackend() = default;

    // Shows the colour of `framebuffer` (width x height pixels, rendered by
    // `context`, which is current, its colour being the render buffer bound
    // to GL_RENDERBUFFER). Unless `keepContents` is set, the drawable may
    // give that render buffer other storage instead of copying the frame:
    // what the render buffer holds afterwards is then undefined, as on the
    // device. False when nothing could be shown.
    virtual bool present(EAGLContext& context, GLuint framebuffer, int32_t width, int32_t height,
                         bool keepContents) = 0;
    // The context gave the layer's render buffer new storage of its own
    // (a resize): whatever the drawable gave it before is no longer there.
    virtual void storageReplaced() {}

    // The view whose input this drawable reports (null: none).
    virtual void setView(Surface* /*view*/) {}
    // A layer out of the window hierarchy shows nothing.
    virtual void setVisible(bool /*visible*/) {}
    // Called when the user closes the window showing the drawable (null:
    // nothing happens then). What closing means is the shell's to say, so
    // the shell installs it; drawables without a window never call it.
    virtual void setCloseHandler(std::function<void()> /*handler*/) {}
};

}  // namespace standin
}  // namespace lark
