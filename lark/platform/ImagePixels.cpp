/*
 * Manages the memory behind a decoded image and applies the size limits. The unpacked flag decides
 * ownership: when set, the level table owns the blocks and data is only an alias of level 0; when
 * clear, data owns the single block. Software decoders call addUnpackedLevel once per level, then
 * useLevelZeroAsData. The limit checks change nothing in the image, so they can run before any
 * allocation.
 */
#include "lark/platform/ImagePixels.h"

#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/platform/TextureMemory.h"

namespace lark {

void ImagePixels::release() {
    if (unpacked) {
        for (int i = 0; i < numberOfMipmaps; ++i) {
            std::free(mipmaps[i].address);
        }
        // data pointed at level 0, freed above.
    } else {
        std::free(data);
    }
    data = nullptr;
    dataLen = 0;
    width = 0;
    height = 0;
    unpacked = false;
    renderFormat = PixelFormat::NONE;
    // Clearing the table and the count leaves no stale address behind, so a second release, such
    // as the destructor's, frees nothing twice.
    for (MipmapInfo& level : mipmaps) {
        level = MipmapInfo();
    }
    numberOfMipmaps = 0;
    hasPremultipliedAlpha = false;
}

bool ImagePixels::allocate(uint64_t bytes, bool zeroFill, const char* codec) {
    // The old block goes before the new one is requested, so the two never coexist; after a
    // failure data is null and dataLen 0.
    releaseData();
    const uint64_t limit = TextureMemory::getImageLimit();
    if (bytes > limit) {
        log("%s: %llu bytes of pixels exceed the limit of %llu", codec,
            static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(limit));
        return false;
    }
    // malloc(0) may return null, which would look like a failed allocation, so an empty request
    // takes one byte while dataLen stays 0.
    const size_t size = bytes > 0 ? static_cast<size_t>(bytes) : 1;
    data = static_cast<unsigned char*>(zeroFill ? std::calloc(size, 1) : std::malloc(size));
    if (data == nullptr) {
        log("%s: no memory for %llu bytes of pixels", codec, static_cast<unsigned long long>(bytes));
        return false;
    }
    dataLen = static_cast<ssize_t>(bytes);
    return true;
}

void ImagePixels::releaseData() {
    // In an unpacked image data aliases level 0, whose block release frees through the table.
    if (!unpacked) {
        std::free(data);
    }
    data = nullptr;
    dataLen = 0;
}

void ImagePixels::addUnpackedLevel(unsigned char* block, int len) {
    // Callers never exceed the table; they refuse longer level lists first.
    unpacked = true;
    mipmaps[numberOfMipmaps].address = block;
    mipmaps[numberOfMipmaps].len = len;
    ++numberOfMipmaps;
}

void ImagePixels::useLevelZeroAsData() {
    data = numberOfMipmaps > 0 ? mipmaps[0].address : nullptr;
    dataLen = numberOfMipmaps > 0 ? mipmaps[0].len : 0;
}

bool ImagePixels::fitsLimits(uint64_t w, uint64_t h, uint64_t bytesPerPixel, const char* codec) {
    if (w == 0 || h == 0) {
        log("%s: an image of %llu x %llu pixels is refused", codec, static_cast<unsigned long long>(w),
            static_cast<unsigned long long>(h));
        return false;
    }
    if (w > kMaxImageDimension || h > kMaxImageDimension) {
        log("%s: %llu x %llu pixels exceed the limit of %u per side", codec,
            static_cast<unsigned long long>(w), static_cast<unsigned long long>(h), kMaxImageDimension);
        return false;
    }
    const uint64_t limit = TextureMemory::getImageLimit();
    // Both sides are at most 16384 here, so the 64-bit product does not wrap for real pixel sizes:
    // 16384 x 16384 x 4 is 1073741824 bytes.
    if (w * h * bytesPerPixel > limit) {
        log("%s: %llu x %llu pixels of %llu bytes exceed the limit of %llu bytes for one image", codec,
            static_cast<unsigned long long>(w), static_cast<unsigned long long>(h),
            static_cast<unsigned long long>(bytesPerPixel), static_cast<unsigned long long>(limit));
        return false;
    }
    return true;
}

bool ImagePixels::admits(uint64_t w, uint64_t h, uint64_t bytes, const char* codec) const {
    if (w == 0 || h == 0 || w > kMaxImageDimension || h > kMaxImageDimension) {
        // These are the same conditions fitsLimits tests first, so this call logs the reason and
        // returns false; the 1 byte per pixel is never used.
        return fitsLimits(w, h, 1, codec);
    }
    // With a decodedLimit of 1000000, a 1024 x 1024 image of 4 bytes per pixel (4194304 bytes) is
    // refused; 0 turns this test off.
    if (decodedLimit != 0 && bytes > decodedLimit) {
        log("%s: an image of %llu x %llu pixels takes %llu bytes, more than the %llu its own bytes buy; "
            "refused",
            codec, static_cast<unsigned long long>(w), static_cast<unsigned long long>(h),
            static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(decodedLimit));
        return false;
    }
    return TextureMemory::admitsImage(bytes, source, codec);
}

}  // namespace lark
