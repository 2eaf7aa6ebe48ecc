// PNG through libpng: decoding from memory into ImagePixels, and writing
// straight (non-premultiplied) RGB or RGBA rows to an open file.
//
// libpng reports errors by longjmp; the frames it crosses hold no C++
// objects with destructors (all decode state lives in one plain struct).
#pragma once

#include <cstddef>
#include <cstdio>

#include "lark/platform/ImagePixels.h"

namespace lark {

class PngCodec {
public:
    // Palette images become RGB, grey under 8 bits becomes 8 bits, a
    // transparency chunk becomes an alpha channel, 16-bit samples are
    // stripped to 8. Grey -> I8, grey + alpha -> AI88, RGB -> RGB888,
    // RGBA -> RGBA8888 (premultiplied when `premultiply`). False, with a log
    // line, for a bad signature, a library error (including a read past the
    // data: "pngReaderCallback failed") or a size over the limits.
    static bool decode(const unsigned char* data, size_t length, ImagePixels& out, bool premultiply);

    // Writes width x height pixels of `channels` (3 or 4) bytes, 8 bits per
    // sample, rows top first. False, with a log line, on a library error.
    static bool write(std::FILE* file, const unsigned char* pixels, int width, int height, int channels);
};

}  // namespace lark
