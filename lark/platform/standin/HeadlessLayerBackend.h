// A layer's drawable without a screen.
//
// Where the driver can share render-buffer storage through EGL images, a
// present shows the frame without copying it: the layer's render buffer
// takes its storage from one of two images, and presenting shows that image
// and hands the render buffer the other one to draw the next frame into.
// Otherwise, and whenever the render buffer must keep its contents (retained
// backing, a frame the engine resolved into it), presenting copies the
// colour into an EGL pbuffer of the presented size and swaps it. Either way
// the shown frame stays as presented until the next present, and tests read
// it back. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lark/platform/standin/LayerBackend.h"

namespace lark {
namespace standin {

class RenderbufferImage;

class HeadlessLayerBackend : public LayerBackend {
public:
    HeadlessLayerBackend() = default;
    ~HeadlessLayerBackend() override;

    bool present(EAGLContext& context, GLuint framebuffer, int32_t width, int32_t height,
                 bool keepContents) override;
    void storageReplaced() override;

    // The size of the shown frame; 0 before the first present.
    int32_t getWidth() const { return _width; }
    int32_t getHeight() const { return _height; }
    // RGBA bytes of the last shown frame, rows bottom-up; empty before the
    // first present. `context` is made current (GL bindings are left as
    // they were).
    std::vector<uint8_t> readShownPixels(EAGLContext& context) const;

    // Presents that copied the frame (the rest swapped images).
    int32_t getCopiedPresentCount() const { return _copiedPresents; }
    // Test hook: every present copies, as on a driver without EGL images.
    void setAlwaysCopy(bool alwaysCopy) { _alwaysCopy = alwaysCopy; }

private:
    bool swapImages(EAGLContext& context, int32_t width, int32_t height);
    bool makeImages(EAGLContext& context, int32_t width, int32_t height);
    bool copyToSurface(EAGLContext& context, GLuint framebuffer, int32_t width, int32_t height);
    bool ensureSurface(int32_t width, int32_t height);
    std::vector<uint8_t> readShownImage(EAGLContext& context) const;
    std::vector<uint8_t> readSurface(EAGLContext& context) const;

    // The images the render buffer draws into in turn; _drawnImage is the
    // one it holds now. Null until the first present that swaps, and after
    // the render buffer got storage of its own.
    std::shared_ptr<RenderbufferImage> _images[2];
    int _drawnImage = 0;
    // The layer's storage could not be shared: presents copy until the
    // storage is replaced.
    bool _imagesRefused = false;
    // Said once that the driver has no images.
    bool _copyLogged = false;
    // The image shown; null while the pbuffer shows the frame. It outlives
    // a resize until the next present.
    std::shared_ptr<RenderbufferImage> _shownImage;

    void* _display = nullptr;
    void* _surface = nullptr;
    int32_t _surfaceWidth = 0;
    int32_t _surfaceHeight = 0;
    int32_t _width = 0;
    int32_t _height = 0;
    int32_t _copiedPresents = 0;
    bool _alwaysCopy = false;
};

}  // namespace standin
}  // namespace lark
