#include "lark/platform/KtxContainer.h"

#include <algorithm>
#include <cstring>

#include "lark/core/Log.h"
#include "lark/platform/AtitcDecoder.h"
#include "lark/platform/ContainerBytes.h"

namespace lark {
namespace {

using container::readLE32;
using PixelFormat = Texture2D::PixelFormat;

constexpr uint32_t kAtcRgb = 0x8C92;
constexpr uint32_t kAtcExplicitAlpha = 0x8C93;
constexpr uint32_t kAtcInterpolatedAlpha = 0x87EE;

// Every level but the first is preceded by its 4-byte size word.
constexpr uint64_t kSizeWord = 4;

struct Variant {
    bool known;
    AtitcVariant decoder;
    PixelFormat compressed;
    uint64_t blockBytes;
};

Variant variantFor(uint32_t internalFormat) {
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
    out.release();
    if (data == nullptr || length < kHeaderSize) {
        log("KTX: %zu bytes are too few for the %zu-byte header", length, kHeaderSize);
        return false;
    }
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36);
    const uint32_t height = readLE32(data + 40);
    const uint32_t levels = std::max<uint32_t>(readLE32(data + 56), 1);
    const uint64_t keyValueLength = readLE32(data + 60);
    if (levels > uint32_t(kMaxMipmapLevels)) {
        log("KTX: %u levels (at most %d are read)", levels, kMaxMipmapLevels);
        return false;
    }
    if (!ImagePixels::fitsLimits(width, height, 4, "KTX")) {
        return false;
    }
    const uint64_t start = kHeaderSize + keyValueLength + kSizeWord;
    if (start > length) {
        log("KTX: the file ends before the first level");
        return false;
    }
    const unsigned char* levelData = data + start;
    const uint64_t available = length - start;
    const Variant variant = variantFor(internalFormat);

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
        if (offset > available || size > available - offset) {
            log("KTX: the file ends inside level %u", walked);
            return false;
        }
        walk[walked++] = {lw, lh, offset, size};
        offset += size + kSizeWord;
        decodedBytes += uint64_t(lw) * lh * 4;
    }

    if (support.atitc) {
        if (!out.allocate(available, false, "KTX")) {
            return false;
        }
        std::memcpy(out.data, levelData, size_t(available));
        for (uint32_t i = 0; i < walked; ++i) {
            out.mipmaps[i] = {out.data + walk[i].offset, static_cast<int>(walk[i].size)};
        }
        out.renderFormat = variant.compressed;
    } else {
        if (!out.allocate(decodedBytes, true, "KTX")) {
            return false;
        }
        uint64_t position = 0;
        for (uint32_t i = 0; i < walked; ++i) {
            const Level& level = walk[i];
            unsigned char* target = out.data + position;
            if (variant.known && !atitcDecode(levelData + level.offset, size_t(level.size), target, level.w,
                                              level.h, variant.decoder)) {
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
