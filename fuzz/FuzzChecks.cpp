#include "fuzz/FuzzChecks.h"

#include <cstdio>
#include <cstdlib>

#include "lark/platform/Image.h"
#include "lark/platform/ImagePixels.h"
#include "lark/platform/PixelFormatInfo.h"
#include "lark/platform/TextureMemory.h"

namespace lark {
namespace fuzz {
namespace {

void touchLevels(const unsigned char* data, ssize_t dataLen, int width, int height, PixelFormat format,
                 const MipmapInfo* levels, int levelCount, const char* target) {
    fuzzCheck(width > 0 && height > 0, target, "a decoded image has a size");
    fuzzCheck(uint32_t(width) <= kMaxImageDimension && uint32_t(height) <= kMaxImageDimension, target,
              "a decoded image stays within the largest texture");
    // Pixels, or compressed levels kept for the GPU: bytes the file held,
    // never a size no data backs.
    const PixelFormatInfo* info = findPixelFormatInfo(format);
    const bool uncompressed = info != nullptr && !info->compressed;
    fuzzCheck(dataLen > 0 && data != nullptr, target, "a decoded image has pixels or levels");
    fuzzCheck(uint64_t(dataLen) <= TextureMemory::getImageLimit(), target,
              "a decoded block stays within the one-image limit");
    touch(data, size_t(dataLen));
    // Uncompressed pixels fill the image (level 0 comes first in the block).
    if (uncompressed && uint64_t(dataLen) * 8 < uint64_t(width) * uint64_t(height) * uint64_t(info->bpp)) {
        std::fprintf(stderr, "%d x %d pixels of %d bits in %zd bytes\n", width, height, info->bpp, dataLen);
        fuzzCheck(false, target, "uncompressed pixels cover the whole image");
    }
    fuzzCheck(levelCount >= 0 && levelCount <= kMaxMipmapLevels, target, "the level count fits the table");
    // The texture upload reads each uncompressed level whole: width x
    // height pixels, halving from level to level. A level without an
    // address (declared past 1 x 1) is uploaded without data and reads
    // nothing.
    uint64_t levelWidth = uint64_t(width);
    uint64_t levelHeight = uint64_t(height);
    for (int i = 0; i < levelCount; ++i) {
        fuzzCheck(levels[i].len >= 0, target, "a level has no negative length");
        touch(levels[i].address, size_t(levels[i].len));
        if (uncompressed && levels[i].address != nullptr &&
            uint64_t(levels[i].len) * 8 < levelWidth * levelHeight * uint64_t(info->bpp)) {
            std::fprintf(stderr, "level %d: %llu x %llu pixels of %d bits in %d bytes\n", i,
                         static_cast<unsigned long long>(levelWidth),
                         static_cast<unsigned long long>(levelHeight), info->bpp, levels[i].len);
            fuzzCheck(false, target, "every uncompressed level covers its size");
        }
        levelWidth = levelWidth > 1 ? levelWidth / 2 : 1;
        levelHeight = levelHeight > 1 ? levelHeight / 2 : 1;
    }
}

}  // namespace

void fuzzCheck(bool holds, const char* target, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed in %s: %s\n", target, what);
    std::fflush(stderr);
    std::abort();
}

void touch(const void* bytes, size_t size) {
    if (bytes == nullptr || size == 0) return;
    const auto* p = static_cast<const unsigned char*>(bytes);
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i) sum += p[i];
    // Keeps the loop: the sum is observed.
    volatile unsigned sink = sum;
    (void)sink;
}

void touchDecoded(const ImagePixels& pixels, const char* target) {
    touchLevels(pixels.data, pixels.dataLen, pixels.width, pixels.height, pixels.renderFormat, pixels.mipmaps,
                pixels.numberOfMipmaps, target);
}

void touchDecoded(Image& image, const char* target) {
    touchLevels(image.getData(), image.getDataLen(), image.getWidth(), image.getHeight(),
                image.getRenderFormat(), image.getMipmaps(), image.getNumberOfMipmaps(), target);
}

void checkTextureMemory(const char* target) {
    fuzzCheck(TextureMemory::getHeldBytes() <= TextureMemory::getLimit(), target,
              "the textures hold no more than their limit");
}

}  // namespace fuzz
}  // namespace lark
