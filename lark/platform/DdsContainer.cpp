#include "lark/platform/DdsContainer.h"

#include <algorithm>
#include <cstring>

#include "lark/core/Log.h"
#include "lark/platform/ContainerBytes.h"
#include "lark/platform/S3tcDecoder.h"

namespace lark {
namespace {

using container::readLE32;
using PixelFormat = Texture2D::PixelFormat;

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
    if (levels > uint32_t(kMaxMipmapLevels)) {
        log("DDS: %u levels (at most %d are read)", levels, kMaxMipmapLevels);
        return false;
    }
    if (!ImagePixels::fitsLimits(width, height, 4, "DDS")) {
        return false;
    }
    const unsigned char* levelData = data + kHeaderSize;
    const uint64_t available = length - kHeaderSize;

    // The levels the dimensions allow, and the bytes each takes in the file
    // and decoded.
    struct Level {
        uint32_t w, h;
        uint64_t offset, size;
    };
    Level walk[kMaxMipmapLevels];
    uint32_t walked = 0;
    uint64_t offset = 0;
    uint64_t decodedBytes = 0;
    for (uint32_t w = width, h = height; walked < levels && (w != 0 || h != 0); w >>= 1, h >>= 1) {
        const uint32_t lw = std::max<uint32_t>(w, 1);
        const uint32_t lh = std::max<uint32_t>(h, 1);
        const uint64_t size = uint64_t((lw + 3) / 4) * ((lh + 3) / 4) * variant.blockBytes;
        if (size > available - offset) {
            log("DDS: the file ends inside level %u", walked);
            return false;
        }
        walk[walked++] = {lw, lh, offset, size};
        offset += size;
        decodedBytes += uint64_t(lw) * lh * 4;
    }

    if (support.s3tc) {
        if (!out.allocate(available, false, "DDS")) {
            return false;
        }
        std::memcpy(out.data, levelData, size_t(available));
        for (uint32_t i = 0; i < walked; ++i) {
            out.mipmaps[i] = {out.data + walk[i].offset, static_cast<int>(walk[i].size)};
        }
        out.renderFormat = variant.compressed;
    } else {
        if (!out.allocate(decodedBytes, true, "DDS")) {
            return false;
        }
        uint64_t position = 0;
        for (uint32_t i = 0; i < walked; ++i) {
            const Level& level = walk[i];
            unsigned char* target = out.data + position;
            if (!s3tcDecode(levelData + level.offset, size_t(level.size), target, level.w, level.h,
                            variant.decoder)) {
                out.release();
                return false;
            }
            const uint64_t bytes = uint64_t(level.w) * level.h * 4;
            out.mipmaps[i] = {target, static_cast<int>(bytes)};
            position += bytes;
        }
        out.renderFormat = PixelFormat::RGBA8888;
    }
    out.numberOfMipmaps = static_cast<int>(levels);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

}  // namespace lark
