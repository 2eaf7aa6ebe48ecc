/*
 * Reads a KTX header and turns its ATC levels into the content of an ImagePixels. The internal
 * format selects a row of block size, pixel format and decoder variant, which drives everything
 * after it. The level count, image size and data start are checked before walkBlockLevels runs,
 * and its result is handed to storeBlockLevels. The level count and dimensions are written to the
 * output only once storing has succeeded.
 */
#include "lark/platform/KtxContainer.h"

#include <algorithm>

#include "lark/base/Log.h"
#include "lark/platform/AtitcDecoder.h"
#include "lark/platform/BlockLevels.h"
#include "lark/platform/ContainerBytes.h"

namespace lark {
namespace {

using container::readLE32;

constexpr uint32_t kAtcRgb = 0x8C92;
constexpr uint32_t kAtcExplicitAlpha = 0x8C93;
constexpr uint32_t kAtcInterpolatedAlpha = 0x87EE;

// Every level but the first is preceded by its 4-byte size word.
constexpr uint64_t kSizeWord = 4;

// When known is false the other fields are fillers and must not be used. blockBytes is the size of
// one 4 x 4 block: a 64 x 64 level has 256 blocks, so 2048 bytes at 8 and 4096 at 16.
struct AtcVariantInfo {
    bool known;
    AtitcVariant decoder;
    PixelFormat compressed;
    uint64_t blockBytes;
};

AtcVariantInfo atcVariantFor(uint32_t internalFormat) {
    switch (internalFormat) {
        case kAtcRgb:
            return {true, AtitcVariant::ATC_RGB, PixelFormat::ATC_RGB, 8};
        case kAtcExplicitAlpha:
            return {true, AtitcVariant::ATC_EXPLICIT_ALPHA, PixelFormat::ATC_EXPLICIT_ALPHA, 16};
        case kAtcInterpolatedAlpha:
            return {true, AtitcVariant::ATC_INTERPOLATED_ALPHA, PixelFormat::ATC_INTERPOLATED_ALPHA, 16};
        default:
            return {false, AtitcVariant::ATC_RGB, PixelFormat::NONE, 0};
    }
}

}  // namespace

bool KtxContainer::decode(const unsigned char* data, size_t length, ImagePixels& out,
                          const TextureSupport& support) {
    // Released before the checks, so a file refused by them leaves an empty image, not the
    // previous one.
    out.release();
    if (data == nullptr || length < kHeaderSize) {
        log("KTX: %zu bytes are too few for the %zu-byte header", length, kHeaderSize);
        return false;
    }
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36);
    const uint32_t height = readLE32(data + 40);
    const uint32_t levels = std::max<uint32_t>(readLE32(data + 56), 1);
    // Held in 64 bits so that the sum for start cannot wrap, even for the largest 32-bit value.
    // This field ends at byte 64, exactly the header size checked above.
    const uint64_t keyValueLength = readLE32(data + 60);
    const AtcVariantInfo variant = atcVariantFor(internalFormat);
    if (!variant.known) {
        // Its blocks' size is unknown, so its levels would take no bytes
        // and decode from nothing: a full-size image no data backs.
        log("KTX: internal format 0x%04X is not one of the ATC formats; refused", internalFormat);
        return false;
    }
    // The level table has kMaxMipmapLevels entries, so a larger count would not fit.
    if (levels > uint32_t(kMaxMipmapLevels)) {
        log("KTX: %u levels (at most %d are read)", levels, kMaxMipmapLevels);
        return false;
    }
    // Counts 4 bytes per pixel, the RGBA8888 size, even if the levels end up staying compressed.
    if (!ImagePixels::fitsLimits(width, height, 4, "KTX")) {
        return false;
    }
    // Skips the first level's own size word too: with 24 bytes of key/value data the blocks begin
    // at 64 + 24 + 4 = 92.
    const uint64_t start = kHeaderSize + keyValueLength + kSizeWord;
    if (start > length) {
        log("KTX: the file ends before the first level");
        return false;
    }
    const unsigned char* levelData = data + start;
    const uint64_t available = length - start;

    BlockLevelWalk walk;
    if (!walkBlockLevels(width, height, levels, variant.blockBytes, available, kSizeWord, "KTX", walk)) {
        return false;
    }
    // Holds variant by reference, so this decoder must not outlive the call.
    const BlockLevelDecoder decode = [&variant](const unsigned char* in, size_t inLength,
                                                unsigned char* target, uint32_t w, uint32_t h) {
        return atitcDecode(in, inLength, target, w, h, variant.decoder);
    };
    if (!storeBlockLevels(out, levelData, available, walk, support.atitc, variant.compressed, decode,
                          "KTX")) {
        return false;
    }
    out.numberOfMipmaps = static_cast<int>(levels);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

}  // namespace lark
