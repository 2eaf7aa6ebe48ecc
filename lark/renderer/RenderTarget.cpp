/*
 * Makes the zero-filled texture behind a colour render target and holds the target's one reference
 * to it. init() finishes the new texture before it releases an earlier one, so a failed call
 * leaves the texture and the size as they were. The destructor drops the reference.
 */
#include "lark/renderer/RenderTarget.h"

#include <new>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/math/Size.h"
#include "lark/renderer/Texture2D.h"

namespace lark {
namespace experimental {

RenderTarget* RenderTarget::create(int32_t width, int32_t height) {
    return createAutoreleased<RenderTarget>(&RenderTarget::init, width, height);
}

RenderTarget::~RenderTarget() {
    if (_texture != nullptr) {
        _texture->release();
    }
}

bool RenderTarget::init(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        log("RenderTarget::init: invalid size %d x %d", width, height);
        return false;
    }
    // Four bytes per RGBA8888 pixel: 64 x 32 needs 8192 zero bytes.
    const std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr ||
        !texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                               Texture2D::PixelFormat::RGBA8888, width, height,
                               Size(static_cast<float>(width), static_cast<float>(height)))) {
        log("RenderTarget::init: the %d x %d texture could not be made", width, height);
        if (texture != nullptr) {
            // The reference from new still belongs to this call.
            texture->release();
        }
        return false;
    }
    if (_texture != nullptr) {
        _texture->release();
    }
    // The reference from new passes to the target, so no retain is needed.
    _texture = texture;
    _width = width;
    _height = height;
    return true;
}

}  // namespace experimental
}  // namespace lark
