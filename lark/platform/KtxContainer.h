// KTX files holding ATITC levels (ATC RGB, explicit alpha, interpolated
// alpha). Kept compressed when the GPU takes ATITC, otherwise every level is
// decoded to RGBA8888 into one block. Any other internal format is refused:
// its blocks' size is unknown, so nothing in the file would back its pixels.
//
// A level count of 0 is read as 1; more than 16 levels are refused; level
// data must lie inside the file.
#pragma once

#include <cstddef>

#include "lark/platform/ImagePixels.h"
#include "lark/platform/TextureSupport.h"

namespace lark {

class KtxContainer {
public:
    static constexpr size_t kHeaderSize = 64;

    // False, with a log line, for a short or truncated file or a size over
    // the limits.
    static bool decode(const unsigned char* data, size_t length, ImagePixels& out,
                       const TextureSupport& support);
};

}  // namespace lark
