// Recognises the kind of an image file from its first bytes.
//
// The tests run in a fixed order and the first that holds decides: the
// protected-image signature, PNG, JPEG, TIFF, WebP, PVR (versions 2 and 3),
// PKM, DDS, KTX; anything else is UNKNOWN (tried as TGA by the caller). No
// test reads past the data: data too short for a test does not pass it.
#pragma once

#include <cstddef>
#include <string>

#include "lark/platform/Image.h"

namespace lark {

class ImageFormatDetector {
public:
    // `signature` is the current protected-image signature; an empty one
    // never matches.
    static Image::Format detect(const unsigned char* data, size_t length, const std::string& signature);

    static bool isProtected(const unsigned char* data, size_t length, const std::string& signature);
    static bool isPng(const unsigned char* data, size_t length);
    static bool isJpg(const unsigned char* data, size_t length);
    static bool isTiff(const unsigned char* data, size_t length);
    static bool isWebp(const unsigned char* data, size_t length);
    static bool isPvr(const unsigned char* data, size_t length);
    static bool isEtc(const unsigned char* data, size_t length);
    static bool isS3tc(const unsigned char* data, size_t length);
    static bool isAtitc(const unsigned char* data, size_t length);
};

}  // namespace lark
