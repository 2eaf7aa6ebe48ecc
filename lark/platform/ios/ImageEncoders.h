// The platform's image encoders behind Image::saveToFile: a bitmap of 8 bits
// per component in device RGB becomes PNG or JPEG data, written atomically
// to a path used as given (a temporary file beside it, then a rename).
//
// Stand-in on this platform: libpng and libjpeg. May run on any thread.
#pragma once

#include <string>

namespace lark {

class ImageEncoders {
public:
    // bitsPerPixel 24: R, G, B. bitsPerPixel 32: R, G, B, A with the colour
    // premultiplied by alpha, as the bitmap holds it; the file stores
    // straight alpha, as PNG requires. False, with a log line, when the
    // encoding or the write fails (the old file is then untouched).
    static bool writePng(const std::string& path, const unsigned char* pixels, int width, int height,
                         int bitsPerPixel);

    // R, G, B pixels at a quality of 0.0 to 1.0.
    static bool writeJpeg(const std::string& path, const unsigned char* rgb, int width, int height,
                          float quality);
};

}  // namespace lark
