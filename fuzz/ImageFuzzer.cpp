// Image::initWithImageData: every kind the recogniser knows (PNG, JPEG,
// TIFF, WebP, PVR, PKM, DDS, KTX, TGA), wrapped in gzip or LKZ and
// protected, under the settings' own GPU support.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzEnvironment.h"
#include "lark/platform/Image.h"

namespace lark {
namespace fuzz {

void fuzzImage(const uint8_t* data, size_t size) {
    useFuzzProtectionKeys();
    auto* image = new Image();
    if (image->initWithImageData(data, static_cast<ssize_t>(size))) {
        fuzzCheck(image->getFileType() != Image::Format::PROTECTED &&
                      image->getFileType() != Image::Format::UNKNOWN,
                  "Image", "a decoded image reports the kind found");
        touchDecoded(*image, "Image");
    }
    image->release();
}

}  // namespace fuzz
}  // namespace lark
