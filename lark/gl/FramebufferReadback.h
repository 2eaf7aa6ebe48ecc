// Reading RGBA bytes back from the bound frame buffer.
#pragma once

#include <cstdint>
#include <vector>

namespace lark {
namespace gl {

// width x height RGBA bytes from (x, y) of the frame buffer bound for
// reading, rows bottom first and packed, the pack alignment left as it was.
std::vector<uint8_t> readFramebufferRGBA(int32_t x, int32_t y, int32_t width, int32_t height);

}  // namespace gl
}  // namespace lark
