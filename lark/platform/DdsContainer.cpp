/*
 * Reads the few header fields needed from a DDS file and passes the rest to the shared block-level
 * code. The FourCC selects a Variant, which supplies the block size for walkBlockLevels, the
 * format for kept levels and the decoder for the others. The header is checked against the limits
 * before the levels are walked, and out receives its dimensions only once storeBlockLevels has
 * succeeded.
 */
#include "lark/platform/DdsContainer.h"

#include <algorithm>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/platform/BlockLevels.h"
#include "lark/platform/ContainerBytes.h"
#include "lark/platform/S3tcDecoder.h"

namespace lark {
namespace {

using container::readLE32;

// What one FourCC decides: how a block is decoded, which format it keeps when left compressed, and
// its size in bytes.
struct Variant {
    S3tcVariant decoder;
    PixelFormat compressed;
    uint64_t blockBytes;
};

bool variantFor(const unsigned char* fourCC, Variant* variant) {
    if (std::memcmp(fourCC, "DXT1", 4) == 0) {
        *variant = {S3tcVariant::DXT1, PixelFormat::S3TC_DXT1, 8};
    } else if (std::memcmp(fourCC, "DXT3", 4) == 0) {
        *variant = {S3tcVariant::DXT3, PixelFormat::S3TC_DXT3, 16};
    } else if (std::memcmp(fourCC, "DXT5", 4) == 0) {
        *variant = {S3tcVariant::DXT5, PixelFormat::S3TC_DXT5, 16};
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool DdsContainer::decode(const unsigned char* data, size_t length, ImagePixels& out,
                          const TextureSupport& support) {
    // Released before any check, so a refused file does not leave an earlier image in out.
    out.release();
    if (data == nullptr || length < kHeaderSize) {
        log("DDS: %zu bytes are too few for the %zu-byte header", length, kHeaderSize);
        return false;
    }
    const uint32_t height = readLE32(data + 12);
    const uint32_t width = readLE32(data + 16);
    const uint32_t levels = std::max<uint32_t>(readLE32(data + 28), 1);
    Variant variant;
    if (!variantFor(data + 84, &variant)) {
        log("DDS: the pixel format is not DXT1, DXT3 or DXT5");
        return false;
    }
    // The walk would quietly stop at this limit, so a larger count is refused here instead.
    if (levels > uint32_t(kMaxMipmapLevels)) {
        log("DDS: %u levels (at most %d are read)", levels, kMaxMipmapLevels);
        return false;
    }
    if (!ImagePixels::fitsLimits(width, height, 4, "DDS")) {
        return false;
    }
    const unsigned char* levelData = data + kHeaderSize;
    const uint64_t available = length - kHeaderSize;

    BlockLevelWalk walk;
    if (!walkBlockLevels(width, height, levels, variant.blockBytes, available, 0, "DDS", walk)) {
        return false;
    }
    // Holds variant by reference, which is sound because the decoder is used only during the
    // storeBlockLevels call below.
    const BlockLevelDecoder decode = [&variant](const unsigned char* in, size_t inLength,
                                                unsigned char* target, uint32_t w, uint32_t h) {
        return s3tcDecode(in, inLength, target, w, h, variant.decoder);
    };
    if (!storeBlockLevels(out, levelData, available, walk, support.s3tc, variant.compressed, decode, "DDS")) {
        return false;
    }
    // This is the header's count, which can exceed the levels found: a 4x4 image declaring 5 has
    // only 4x4, 2x2 and 1x1 filled.
    out.numberOfMipmaps = static_cast<int>(levels);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

}  // namespace lark
