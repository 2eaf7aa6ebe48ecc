// JPEG through libjpeg: decoding from memory into ImagePixels, and writing
// RGB rows to an open file.
//
// libjpeg reports fatal errors by longjmp; the frames it crosses hold no C++
// objects with destructors.
#pragma once

#include <cstddef>
#include <cstdio>

#include "lark/platform/ImagePixels.h"

namespace lark {

class JpegCodec {
public:
    // A grey source gives I8 (one byte per pixel); any other is converted by
    // the library to RGB888. False, with the library's message logged, on a
    // library error or a size over the limits; also, with a log line, for a
    // progressive file of more scans than any encoder writes, or one whose
    // coefficients would take more memory than the largest decoded image.
    static bool decode(const unsigned char* data, size_t length, ImagePixels& out);

    // Writes width x height RGB pixels, rows top first, at a quality of 0 to
    // 100. False, with a log line, on a library error.
    static bool write(std::FILE* file, const unsigned char* rgb, int width, int height, int quality);
};

}  // namespace lark
