// An OpenGL ES 2.0 context without a window: EGL on Mesa's surfaceless
// platform with a pbuffer surface of a fixed size (RGBA8, depth 24,
// stencil 8).
//
// Rendering tests and the platform layer's headless surface draw into it
// and read the pixels back. create() logs why it failed and returns null
// when the display, config, context or surface cannot be had, so callers
// can skip cleanly on machines without EGL. The EGL display is shared by
// every context of the process and stays initialised. The context is made current on
// the creating thread; GL calls belong to that thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lark {

class HeadlessGLContext {
public:
    // Null on failure, with a log line; *failure (when given) says why.
    static std::unique_ptr<HeadlessGLContext> create(int32_t width, int32_t height,
                                                     std::string* failure = nullptr);

    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    bool makeCurrent();
    // Completes the frame on the pbuffer (rendering is flushed, not shown).
    void swapBuffers();

    int32_t getWidth() const { return _width; }
    int32_t getHeight() const { return _height; }

    // RGBA bytes of a rectangle, rows bottom-up as GL reports them; empty
    // for a rectangle outside the surface.
    std::vector<uint8_t> readPixels(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // One pixel packed as 0xRRGGBBAA; 0 outside the surface.
    uint32_t readPixel(int32_t x, int32_t y) const;

private:
    HeadlessGLContext() = default;

    void* _display = nullptr;
    void* _context = nullptr;
    void* _surface = nullptr;
    int32_t _width = 0;
    int32_t _height = 0;
};

}  // namespace lark
