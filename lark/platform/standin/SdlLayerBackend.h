// A layer's drawable in an SDL2 window.
//
// The context renders off screen; presenting reads the colour buffer back
// and copies it into the window (scaled when the window's pixel size
// differs). The window polls its events once per run-loop turn: the left
// mouse button acts as one finger (platform id 1) of the view, losing the
// focus makes the application inactive and cancels the finger, and closing
// the window, or SIGTERM or SIGINT (which SDL turns into a quit), calls the
// close handler the shell installed (the GL view's ends the director, in
// the background too) after one line saying which it was. While the view is first responder, typed text,
// input-method composition, backspace and return reach it as keyboard input; otherwise keys going down and up
// reach the view as the game's keys (DesktopKeys.h). A display lost under the window (the X server gone, the
// window destroyed by another program) ends the run through DisplayLoss (X11DisplayWatch.h). Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "lark/base/math/Rect.h"
#include "lark/platform/standin/LayerBackend.h"
#include "lark/platform/standin/RunLoop.h"

struct SDL_Window;
union SDL_Event;

namespace lark {
namespace standin {

class SdlLayerBackend : public LayerBackend, public RunLoopSource {
public:
    // Null (with a log line) when the window cannot be opened.
    static std::unique_ptr<SdlLayerBackend> create(const Rect& framePoints);
    ~SdlLayerBackend() override;

    // Always a copy: the window takes the pixels, the render buffer keeps
    // them.
    bool present(EAGLContext& context, GLuint framebuffer, int32_t width, int32_t height,
                 bool keepContents) override;
    void setView(Surface* view) override { _view = view; }
    void setVisible(bool visible) override;
    void setCloseHandler(std::function<void()> handler) override { _closeHandler = std::move(handler); }
    void poll() override;

private:
    SdlLayerBackend() = default;
    void deliverKeyboard(const SDL_Event& event);

    SDL_Window* _window = nullptr;
    Surface* _view = nullptr;
    bool _visible = true;
    bool _mouseDown = false;
    // The window manager asked to close the window; the quit follows.
    bool _closeAsked = false;
    std::function<void()> _closeHandler;
    // Reused for every frame read back.
    std::vector<uint8_t> _pixels;
};

}  // namespace standin
}  // namespace lark
