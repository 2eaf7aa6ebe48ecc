// Bit depths asked of the GL context: colour channels, depth and stencil.
//
// One process-wide value lives in the GL view; only surface views created
// after it is set use it.
#pragma once

#include <cstdint>

namespace lark {

struct GLContextAttrs {
    int32_t redBits;
    int32_t greenBits;
    int32_t blueBits;
    int32_t alphaBits;
    int32_t depthBits;
    int32_t stencilBits;
};

}  // namespace lark
