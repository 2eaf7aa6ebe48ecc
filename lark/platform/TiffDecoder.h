// TIFF through libtiff, opened from memory: decodes to RGBA8888 with the
// library's premultiplied alpha.
#pragma once

#include <cstddef>

#include "lark/platform/ImagePixels.h"

namespace lark {

class TiffDecoder {
public:
    // False, with a log line, when the library cannot open the data, the
    // size is over the limits, or the raster cannot be read (a damaged
    // strip or tile fails the whole image).
    static bool decode(const unsigned char* data, size_t length, ImagePixels& out);
};

}  // namespace lark
