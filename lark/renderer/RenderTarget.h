// A colour render target: a texture that a frame buffer draws into.
//
// The texture (RGBA8888, zero-filled) is created with the target and
// retained by it; a frame buffer attaches it as colour attachment 0 at its
// next apply. Main thread only, with the GL context current.
#pragma once

#include <cstdint>

#include "lark/base/Ref.h"

namespace lark {

class Texture2D;

namespace experimental {

class RenderTarget : public Ref {
public:
    // Autoreleased; null (with a log line) for a size of 0 or a failed
    // texture upload.
    static RenderTarget* create(int32_t width, int32_t height);

    RenderTarget() = default;
    ~RenderTarget() override;

    bool init(int32_t width, int32_t height);

    Texture2D* getTexture() const { return _texture; }
    int32_t getWidth() const { return _width; }
    int32_t getHeight() const { return _height; }

    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

private:
    Texture2D* _texture = nullptr;
    int32_t _width = 0;
    int32_t _height = 0;
};

}  // namespace experimental
}  // namespace lark
