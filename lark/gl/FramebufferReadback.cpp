// Frame-buffer read-back with the pack alignment saved and restored.
#include "lark/gl/FramebufferReadback.h"

#include <GLES2/gl2.h>

#include <cstddef>

namespace lark {
namespace gl {

std::vector<uint8_t> readFramebufferRGBA(int32_t x, int32_t y, int32_t width, int32_t height) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return pixels;
}

}  // namespace gl
}  // namespace lark
