// Turns a parsed TGA record (TGAParser) into image pixels: true colour of 16,
// 24 or 32 bits gives RGB5A1 (the file's own 16-bit layout), RGB888 or
// RGBA8888; grey of 8 bits gives I8. Rows stay bottom row first.
#pragma once

#include <cstddef>

#include "lark/platform/ImagePixels.h"

namespace lark {

class TgaImageLoader {
public:
    // False, with a log line, when the parser does not report success, the
    // depth has no pixel format or the size is over the limits.
    static bool decode(const unsigned char* data, size_t length, ImagePixels& out);
};

}  // namespace lark
