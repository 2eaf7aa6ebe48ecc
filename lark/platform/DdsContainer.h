// DDS files holding S3TC (DXT1, DXT3, DXT5) levels. Kept compressed when the
// GPU takes S3TC, otherwise every level is decoded to RGBA8888 into one
// block.
//
// The header's mipmap count is read as at least 1; more than 16 levels are
// refused; levels the dimensions do not allow stay empty; level data must lie
// inside the file.
#pragma once

#include <cstddef>

#include "lark/platform/ImagePixels.h"
#include "lark/platform/TextureSupport.h"

namespace lark {

class DdsContainer {
public:
    static constexpr size_t kHeaderSize = 128;

    // False, with a log line, for a short or truncated file, a FourCC other
    // than DXT1, DXT3 and DXT5, or a size over the limits.
    static bool decode(const unsigned char* data, size_t length, ImagePixels& out,
                       const TextureSupport& support);
};

}  // namespace lark
