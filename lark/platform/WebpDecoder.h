// WebP through libwebp: images with alpha decode to premultiplied RGBA8888,
// those without to RGB888.
#pragma once

#include <cstddef>

#include "lark/platform/ImagePixels.h"

namespace lark {

class WebpDecoder {
public:
    // False, with a log line, when the features cannot be read, the size is
    // zero or over the limits, or the library fails to decode.
    static bool decode(const unsigned char* data, size_t length, ImagePixels& out);
};

}  // namespace lark
