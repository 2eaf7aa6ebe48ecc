// A surface in an SDL2 window with an OpenGL ES 2.0 context.
//
// The window polls its events once per run-loop turn: the left mouse button
// acts as one finger (platform id 1), losing the focus makes the
// application inactive and cancels the finger, and closing the window ends
// the director. The swap waits for vsync.
#pragma once

#include <GLES2/gl2.h>

#include <memory>

#include "lark/core/math/Rect.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/platform/standin/Surface.h"

struct SDL_Window;

namespace lark {
namespace standin {

class SdlWindow : public Surface, public RunLoopSource {
public:
    // Null (with a log line) when the window or its context cannot be made.
    static std::unique_ptr<SdlWindow> create(const Rect& framePoints, bool rgba8, GLenum depthFormat);
    ~SdlWindow() override;

    int32_t getWidth() const override { return _width; }
    int32_t getHeight() const override { return _height; }
    void layoutSubviews() override;
    bool makeCurrent() override;
    void present() override;
    void poll() override;

private:
    SdlWindow() = default;

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    int32_t _width = 0;
    int32_t _height = 0;
    bool _mouseDown = false;
};

}  // namespace standin
}  // namespace lark
