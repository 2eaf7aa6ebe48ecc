// PKM files: one ETC1 image after a 16-byte header. Always decoded in
// software to RGB888 (compressed ETC1 textures are not used on this
// platform).
#pragma once

#include <cstddef>

#include "lark/platform/ImagePixels.h"

namespace lark {

class PkmContainer {
public:
    // False, with a log line, for an invalid header, a zero size, a size
    // over the limits or blocks that fail to decode (too few of them).
    static bool decode(const unsigned char* data, size_t length, ImagePixels& out);
};

}  // namespace lark
