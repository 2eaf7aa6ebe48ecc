// A layer's drawable without a screen: an EGL pbuffer of the presented
// size.
//
// Presenting copies the colour buffer into the pbuffer and swaps it; the
// pbuffer follows the size of what is presented. Tests read the shown
// pixels back. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "lark/platform/standin/LayerBackend.h"

namespace lark {
namespace standin {

class HeadlessLayerBackend : public LayerBackend {
public:
    HeadlessLayerBackend() = default;
    ~HeadlessLayerBackend() override;

    bool present(EAGLContext& context, GLuint framebuffer, int32_t width, int32_t height) override;

    int32_t getWidth() const { return _width; }
    int32_t getHeight() const { return _height; }
    // RGBA bytes of the last shown frame, rows bottom-up; empty before the
    // first present. `context` is made current with the pbuffer.
    std::vector<uint8_t> readShownPixels(EAGLContext& context) const;

private:
    bool ensureSurface(int32_t width, int32_t height);

    void* _display = nullptr;
    void* _surface = nullptr;
    int32_t _width = 0;
    int32_t _height = 0;
};

}  // namespace standin
}  // namespace lark
