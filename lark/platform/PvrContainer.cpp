/*
 * Reads version 2 and version 3 PVR textures into the mipmap levels of an image. Each header
 * parser maps the format code to a render format and a level kind, checks the sizes and copies the
 * level data. walkLevel then runs once per level, starting where the byte count returned by the
 * previous call ended. Levels the GPU takes are recorded as addresses inside the copy, the others
 * are decoded into blocks of their own; kind and GPU support are fixed for a file, so the two are
 * not mixed. finish must follow the last level, since it decides who keeps the copy.
 */
#include "lark/platform/PvrContainer.h"

#include <algorithm>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/platform/ContainerBytes.h"
#include "lark/platform/Etc1Decoder.h"
#include "lark/platform/PixelFormatInfo.h"
#include "lark/platform/PvrtcDecoder.h"

namespace lark {
namespace {

using container::Block;
using container::readLE32;
using container::readLE64;

// How a level is laid out, beyond its render format.
enum class LevelKind { PVRTC2, PVRTC4, ETC1, BGRA8888, PLAIN };

// format is what the file stores, before deviceFormat replaces it; kind selects the block geometry
// and the decoder in walkLevel.
struct FormatEntry {
    PixelFormat format;
    LevelKind kind;
};

// On false the entry is left unset, so the caller must test the result before reading it. Both
// PVRTC codes map to the variants with alpha.
bool v2Format(uint32_t code, FormatEntry* entry) {
    switch (code) {
        case 0x10:
            *entry = {PixelFormat::RGBA4444, LevelKind::PLAIN};
            return true;
        case 0x11:
            *entry = {PixelFormat::RGB5A1, LevelKind::PLAIN};
            return true;
        case 0x12:
            *entry = {PixelFormat::RGBA8888, LevelKind::PLAIN};
            return true;
        case 0x13:
            *entry = {PixelFormat::RGB565, LevelKind::PLAIN};
            return true;
        case 0x15:
            *entry = {PixelFormat::RGB888, LevelKind::PLAIN};
            return true;
        case 0x16:
            *entry = {PixelFormat::I8, LevelKind::PLAIN};
            return true;
        case 0x17:
            *entry = {PixelFormat::AI88, LevelKind::PLAIN};
            return true;
        case 0x18:
            *entry = {PixelFormat::PVRTC2A, LevelKind::PVRTC2};
            return true;
        case 0x19:
            *entry = {PixelFormat::PVRTC4A, LevelKind::PVRTC4};
            return true;
        case 0x1A:
            *entry = {PixelFormat::BGRA8888, LevelKind::BGRA8888};
            return true;
        case 0x1B:
            *entry = {PixelFormat::A8, LevelKind::PLAIN};
            return true;
        default:
            return false;
    }
}

// A version 3 pixel format naming its channels (low four bytes, one letter
// each) and their bit counts (high four bytes, same order).
constexpr uint64_t channels(char c0, char c1, char c2, char c3, unsigned b0, unsigned b1, unsigned b2,
                            unsigned b3) {
    // The casts to uint8_t keep a negative char from spreading into the higher bytes. 'r', 'g',
    // 'b', 0 with 5, 6, 5, 0 gives 0x0005060500626772: the first letter is in the lowest byte and
    // its bit count in byte 4. Being constexpr, the result can serve as a case label.
    return uint64_t(uint8_t(c0)) | (uint64_t(uint8_t(c1)) << 8) | (uint64_t(uint8_t(c2)) << 16) |
           (uint64_t(uint8_t(c3)) << 24) | (uint64_t(b0) << 32) | (uint64_t(b1) << 40) |
           (uint64_t(b2) << 48) | (uint64_t(b3) << 56);
}

// The small numbers stand for block-compressed formats and have zero bit counts, so they cannot
// collide with a value built by channels. As in v2Format, false leaves the entry unset.
bool v3Format(uint64_t pixelFormat, FormatEntry* entry) {
    switch (pixelFormat) {
        case 0:
            *entry = {PixelFormat::PVRTC2, LevelKind::PVRTC2};
            return true;
        case 1:
            *entry = {PixelFormat::PVRTC2A, LevelKind::PVRTC2};
            return true;
        case 2:
            *entry = {PixelFormat::PVRTC4, LevelKind::PVRTC4};
            return true;
        case 3:
            *entry = {PixelFormat::PVRTC4A, LevelKind::PVRTC4};
            return true;
        case 6:
            *entry = {PixelFormat::ETC, LevelKind::ETC1};
            return true;
        // BGRA gets a kind of its own because, unlike the plain formats, it needs GPU support and
        // has no software conversion here.
        case channels('b', 'g', 'r', 'a', 8, 8, 8, 8):
            *entry = {PixelFormat::BGRA8888, LevelKind::BGRA8888};
            return true;
        case channels('r', 'g', 'b', 'a', 8, 8, 8, 8):
            *entry = {PixelFormat::RGBA8888, LevelKind::PLAIN};
            return true;
        case channels('r', 'g', 'b', 'a', 4, 4, 4, 4):
            *entry = {PixelFormat::RGBA4444, LevelKind::PLAIN};
            return true;
        case channels('r', 'g', 'b', 'a', 5, 5, 5, 1):
            *entry = {PixelFormat::RGB5A1, LevelKind::PLAIN};
            return true;
        case channels('r', 'g', 'b', 0, 5, 6, 5, 0):
            *entry = {PixelFormat::RGB565, LevelKind::PLAIN};
            return true;
        case channels('r', 'g', 'b', 0, 8, 8, 8, 0):
            *entry = {PixelFormat::RGB888, LevelKind::PLAIN};
            return true;
        case channels('a', 0, 0, 0, 8, 0, 0, 0):
            *entry = {PixelFormat::A8, LevelKind::PLAIN};
            return true;
        case channels('l', 0, 0, 0, 8, 0, 0, 0):
            *entry = {PixelFormat::I8, LevelKind::PLAIN};
            return true;
        case channels('l', 'a', 0, 0, 8, 8, 0, 0):
            *entry = {PixelFormat::AI88, LevelKind::PLAIN};
            return true;
        default:
            return false;
    }
}

// What the GPU gets: PVRTC it cannot take becomes RGBA8888, ETC RGB888.
PixelFormat deviceFormat(PixelFormat format, const TextureSupport& support) {
    // The replacements must agree with what walkLevel decodes into: 4 bytes a pixel for PVRTC, 3
    // for ETC. BGRA8888 passes through unchanged and is refused elsewhere when the GPU lacks it.
    switch (format) {
        case PixelFormat::PVRTC2:
        case PixelFormat::PVRTC2A:
        case PixelFormat::PVRTC4:
        case PixelFormat::PVRTC4A:
            return support.pvrtc ? format : PixelFormat::RGBA8888;
        case PixelFormat::ETC:
            return support.etc ? format : PixelFormat::RGB888;
        default:
            return format;
    }
}

// False means the format table has no entry; bpp is then not written.
bool bitsPerPixel(PixelFormat format, int* bpp) {
    const PixelFormatInfo* info = findPixelFormatInfo(format);
    if (info == nullptr) {
        return false;
    }
    *bpp = info->bpp;
    return true;
}

// Everything that stays the same from level to level. The pointers are borrowed, so the compressed
// block and the support record must outlive the walk.
struct LevelWalk {
    const unsigned char* compressed;  // everything after the header (and metadata)
    uint64_t available;               // bytes of level data that may be read
    LevelKind kind;
    int bpp;  // bits per pixel of the device format
    const TextureSupport* support;
};

// One level at `offset`: records it (pointing into the compressed copy) or
// decodes it into a block of its own. Returns the bytes it takes, or -1 (with
// a log line) when it cannot. A level counts at least 2 x 2 blocks (or
// pixels) and is cut to the data left; a level kept as it is must still hold
// every byte its upload reads.
int64_t walkLevel(const LevelWalk& walk, uint64_t offset, uint32_t w, uint32_t h, ImagePixels& out) {
    // A block of 1 x 1 pixel lets uncompressed formats share the size formula below with the
    // compressed ones.
    uint64_t blockWidth = 1;
    uint64_t blockHeight = 1;
    int bpp = walk.bpp;
    bool software = false;
    switch (walk.kind) {
        case LevelKind::PVRTC2:
            blockWidth = 8;
            blockHeight = 4;
            // Replaces walk.bpp, which belongs to the device format and may describe decoded
            // RGBA8888. The size in the file depends on the stored 2 bits a pixel.
            bpp = 2;
            software = !walk.support->pvrtc;
            break;
        case LevelKind::PVRTC4:
            blockWidth = 4;
            blockHeight = 4;
            bpp = 4;
            software = !walk.support->pvrtc;
            break;
        case LevelKind::ETC1:
            blockWidth = 4;
            blockHeight = 4;
            bpp = 4;
            software = !walk.support->etc;
            break;
        case LevelKind::BGRA8888:
            if (!walk.support->bgra8888) {
                log("PVR: BGRA8888 data, which the GPU does not take");
                return -1;
            }
            break;
        case LevelKind::PLAIN:
            break;
    }
    // A 16 x 16 PVRTC4 level has 4 x 4 blocks of 8 bytes, 128 bytes in all. A 4 x 4 level would
    // have a single block, but the minimum of 2 each way makes it 32 bytes.
    const uint64_t blocksAcross = std::max<uint64_t>(w / blockWidth, 2);
    const uint64_t blocksDown = std::max<uint64_t>(h / blockHeight, 2);
    const uint64_t dataSize = blocksAcross * blocksDown * ((blockWidth * blockHeight * bpp) / 8);
    // offset must lie below available, or the unsigned subtraction would wrap to a huge value.
    // Both decoders test this before each call.
    const uint64_t packet = std::min(walk.available - offset, dataSize);
    const unsigned char* source = walk.compressed + offset;

    if (!software) {
        // The upload reads the whole level from its address: w x h pixels
        // for plain formats, every block for compressed ones. A level cut
        // short would have it read past the data, so the file is refused.
        const bool plain = walk.kind == LevelKind::PLAIN || walk.kind == LevelKind::BGRA8888;
        // The minimum of 2 x 2 can ask for more than a plain level holds: a 1 x 1 RGBA8888 level
        // counts as 16 bytes but needs 4. A file that ends after those 4 bytes is therefore
        // accepted.
        const uint64_t needed = plain ? uint64_t(w) * h * uint64_t(bpp) / 8 : dataSize;
        if (packet < needed) {
            log("PVR: level %d of %u x %u pixels needs %llu bytes, the file holds %llu", out.numberOfMipmaps,
                w, h, static_cast<unsigned long long>(needed), static_cast<unsigned long long>(packet));
            return -1;
        }
        // The address points into the compressed copy and stays valid only while that block lives.
        // Both decoders cap the number of levels at kMaxMipmapLevels, which bounds the index.
        out.mipmaps[out.numberOfMipmaps].address = const_cast<unsigned char*>(source);
        out.mipmaps[out.numberOfMipmaps].len = static_cast<int>(packet);
        ++out.numberOfMipmaps;
        // The counted size, not the needed one, is returned, so the next level starts after any
        // padding.
        return static_cast<int64_t>(packet);
    }

    const bool etc = walk.kind == LevelKind::ETC1;
    if (packet < dataSize) {
        // A level decodes only from the bytes that hold it.
        log("PVR: the %s level %d of %u x %u pixels needs %llu bytes, the file holds %llu",
            etc ? "ETC1" : "PVRTC", out.numberOfMipmaps, w, h, static_cast<unsigned long long>(dataSize),
            static_cast<unsigned long long>(packet));
        return -1;
    }
    // Computed in 64 bits. A 16 x 16 PVRTC level grows from 128 stored bytes to 1024.
    const uint64_t decodedSize = uint64_t(w) * h * (etc ? 3 : 4);
    auto* block = static_cast<unsigned char*>(std::malloc(decodedSize));
    if (block == nullptr) {
        log("PVR: no memory for a level of %u x %u pixels", w, h);
        return -1;
    }
    bool decoded;
    if (etc) {
        // This decoder reports success as 0. The stride of w * 3 leaves no gap between rows,
        // matching decodedSize.
        decoded = etc1DecodeImage(source, packet, block, w, h, 3, w * 3) == 0;
        if (!decoded) {
            log("PVR: the ETC1 level of %u x %u pixels cannot be decoded", w, h);
        }
    } else {
        // The decoder logs why it refuses (size, short data).
        decoded = pvrtcDecompress(source, packet, w, h, block, walk.kind == LevelKind::PVRTC2);
    }
    // Until it is passed to the image, the block belongs to this function and has to be freed on
    // failure.
    if (!decoded) {
        std::free(block);
        return -1;
    }
    out.addUnpackedLevel(block, static_cast<int>(decodedSize));
    // The distance to the next level is counted in stored bytes, not in decoded ones.
    return static_cast<int64_t>(packet);
}

// What the image holds once its levels are stored: the copy of the level
// data, or (decoded in software) the levels as pixels, which take at most a
// third more than level 0.
uint64_t storedBytes(LevelKind kind, const TextureSupport& support, uint32_t width, uint32_t height,
                     uint64_t available) {
    // Has to make the same choice as the software flag in walkLevel, otherwise the limit would be
    // checked against the wrong size.
    const bool software = ((kind == LevelKind::PVRTC2 || kind == LevelKind::PVRTC4) && !support.pvrtc) ||
                          (kind == LevelKind::ETC1 && !support.etc);
    if (!software) {
        return available;
    }
    // Each level has about a quarter of the pixels of the one before. For 16 x 16 PVRTC this gives
    // 1024 + 341 = 1365 bytes, and the five levels down to 1 x 1 take 1364.
    const uint64_t levelZero = uint64_t(width) * height * (kind == LevelKind::ETC1 ? 3 : 4);
    return levelZero + levelZero / 3;
}

// Hands the compressed copy to the image (levels recorded in place) or, when
// the levels were decoded, drops it and lets data describe level 0.
void finish(ImagePixels& out, Block compressed, uint64_t compressedLength) {
    // In this branch the compressed block is freed when the parameter goes out of scope, as no
    // level points into it.
    if (out.unpacked) {
        out.useLevelZeroAsData();
    } else {
        // Only ownership moves; the bytes stay where they are, so the recorded level addresses
        // remain valid.
        out.data = compressed.release();
        out.dataLen = static_cast<ssize_t>(compressedLength);
    }
}

Block copyOf(const unsigned char* bytes, uint64_t length) {
    // malloc(0) may return null, which the callers would take for a lack of memory, so at least
    // one byte is requested.
    Block block(static_cast<unsigned char*>(std::malloc(length > 0 ? size_t(length) : 1)));
    if (block && length > 0) {
        std::memcpy(block.get(), bytes, size_t(length));
    }
    return block;
}

bool isV2(const unsigned char* data, size_t length) {
    // The length test comes first because the tag sits at bytes 44 to 47, near the end of the
    // header.
    return data != nullptr && length >= PvrContainer::kHeaderSize && std::memcmp(data + 44, "PVR!", 4) == 0;
}

bool isV3(const unsigned char* data, size_t length) {
    return data != nullptr && length >= PvrContainer::kHeaderSize && std::memcmp(data, "PVR\x03", 4) == 0;
}

}  // namespace

bool PvrContainer::decode(const unsigned char* data, size_t length, ImagePixels& out,
                          const TextureSupport& support, bool v2HasPremultipliedAlpha) {
    const bool v2 = isV2(data, length);
    const bool v3 = isV3(data, length);
    if (!v2 && !v3) {
        log("PVR: neither a version 2 nor a version 3 header");
        return false;
    }
    // The two tests look at different bytes, so one header can pass both. Version 2 is then tried
    // first, and version 3 only if that fails.
    if (v2 && decodeV2(data, length, out, support, v2HasPremultipliedAlpha)) {
        return true;
    }
    return v3 && decodeV3(data, length, out, support);
}

bool PvrContainer::decodeV2(const unsigned char* data, size_t length, ImagePixels& out,
                            const TextureSupport& support, bool hasPremultipliedAlpha) {
    // The old contents go before the header is checked, so a refused file also leaves the image
    // without its previous pixels.
    out.release();
    if (!isV2(data, length)) {
        log("PVR: no version 2 header");
        return false;
    }
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    // Only the low byte of this word selects the format; the bits above it are ignored.
    const uint32_t formatCode = readLE32(data + 16) & 0xFF;
    const uint64_t dataLength = readLE32(data + 20);

    if (!support.npot && (!container::isPowerOfTwo(width) || !container::isPowerOfTwo(height))) {
        log("PVR: %u x %u is not a power of two, which the GPU needs", width, height);
        return false;
    }
    if (!ImagePixels::fitsLimits(width, height, 4, "PVR")) {
        return false;
    }
    FormatEntry entry;
    int bpp = 0;
    if (!v2Format(formatCode, &entry)) {
        log("PVR: version 2 format 0x%02X is not supported", formatCode);
        return false;
    }
    const PixelFormat format = deviceFormat(entry.format, support);
    if (!bitsPerPixel(format, &bpp)) {
        log("PVR: version 2 format 0x%02X has no pixel format the GPU takes", formatCode);
        return false;
    }
    // Cannot wrap, because isV2 has made sure that a whole header is present.
    const uint64_t available = length - kHeaderSize;
    if (dataLength > available) {
        log("PVR: the header announces %llu bytes of levels, the file holds %llu",
            static_cast<unsigned long long>(dataLength), static_cast<unsigned long long>(available));
        return false;
    }
    // Asked before copying, so a refused image costs no allocation.
    if (!out.admits(width, height, storedBytes(entry.kind, support, width, height, available), "PVR")) {
        return false;
    }
    // Copies everything after the header, even bytes beyond the announced dataLength; the walk
    // below stays within dataLength.
    Block compressed = copyOf(data + kHeaderSize, available);
    if (!compressed) {
        log("PVR: no memory for %llu bytes of levels", static_cast<unsigned long long>(available));
        return false;
    }

    const LevelWalk walk{compressed.get(), dataLength, entry.kind, bpp, &support};
    uint64_t offset = 0;
    uint32_t w = width;
    uint32_t h = height;
    // Levels are read until the announced bytes are used up, without consulting a level count in
    // the header. The cap inside the loop keeps the mipmap index in range.
    while (offset < dataLength) {
        if (out.numberOfMipmaps == kMaxMipmapLevels) {
            log("PVR: more than %d levels", kMaxMipmapLevels);
            // The levels recorded so far may point into the compressed block, which is freed on
            // return, so they must not stay in the image.
            out.release();
            return false;
        }
        const int64_t taken = walkLevel(walk, offset, w, h, out);
        if (taken < 0) {
            out.release();
            return false;
        }
        offset += uint64_t(taken);
        // Halves each side but stops at 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
        w = std::max<uint32_t>(w >> 1, 1);
        h = std::max<uint32_t>(h >> 1, 1);
    }
    // Happens when the header announces 0 bytes of levels, since the loop then does not run.
    if (out.numberOfMipmaps == 0) {
        log("PVR: the file holds no level data");
        return false;
    }
    // The length passed is that of the whole copy, which can exceed dataLength.
    finish(out, std::move(compressed), available);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.renderFormat = format;
    out.hasPremultipliedAlpha = hasPremultipliedAlpha;
    return true;
}

bool PvrContainer::decodeV3(const unsigned char* data, size_t length, ImagePixels& out,
                            const TextureSupport& support) {
    out.release();
    if (!isV3(data, length)) {
        log("PVR: no version 3 header");
        return false;
    }
    const uint32_t flags = readLE32(data + 4);
    const uint64_t pixelFormat = readLE64(data + 8);
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    const uint32_t levels = readLE32(data + 44);
    const uint64_t metadataLength = readLE32(data + 48);

    FormatEntry entry;
    int bpp = 0;
    if (!v3Format(pixelFormat, &entry)) {
        log("PVR: version 3 pixel format 0x%016llX is not supported",
            static_cast<unsigned long long>(pixelFormat));
        return false;
    }
    // Refuses before anything is copied; for version 2 the same case is caught by walkLevel at the
    // first level.
    if (entry.kind == LevelKind::BGRA8888 && !support.bgra8888) {
        log("PVR: BGRA8888 data, which the GPU does not take");
        return false;
    }
    const PixelFormat format = deviceFormat(entry.format, support);
    if (!bitsPerPixel(format, &bpp)) {
        log("PVR: version 3 pixel format %llu has no pixel format the GPU takes",
            static_cast<unsigned long long>(pixelFormat));
        return false;
    }
    if (!ImagePixels::fitsLimits(width, height, 4, "PVR")) {
        return false;
    }
    // Must come before the subtraction below: with 60 bytes after the header and 70 of metadata,
    // available would wrap to a huge number.
    if (metadataLength > length - kHeaderSize) {
        log("PVR: %llu bytes of metadata announced, %llu bytes follow the header",
            static_cast<unsigned long long>(metadataLength),
            static_cast<unsigned long long>(length - kHeaderSize));
        return false;
    }
    // Compared as unsigned, so a very large count cannot pass as a negative one. The upper bound
    // also protects the mipmap index in walkLevel.
    if (levels == 0 || levels > uint32_t(kMaxMipmapLevels)) {
        log("PVR: %u levels (1 to %d are read)", levels, kMaxMipmapLevels);
        return false;
    }
    const uint64_t available = length - kHeaderSize - metadataLength;
    if (!out.admits(width, height, storedBytes(entry.kind, support, width, height, available), "PVR")) {
        return false;
    }
    // The copy starts after the metadata, which is skipped unread, so offset 0 is the first byte
    // of level 0.
    Block compressed = copyOf(data + kHeaderSize + metadataLength, available);
    if (!compressed) {
        log("PVR: no memory for %llu bytes of levels", static_cast<unsigned long long>(available));
        return false;
    }

    const LevelWalk walk{compressed.get(), available, entry.kind, bpp, &support};
    uint64_t offset = 0;
    uint32_t w = width;
    uint32_t h = height;
    for (uint32_t i = 0; i < levels; ++i) {
        // Here the header's count decides, so a file with fewer levels is refused instead of
        // shortened. The test also meets walkLevel's demand that offset lie below available.
        if (offset >= available) {
            log("PVR: the file ends before level %u of %u", i, levels);
            out.release();
            return false;
        }
        const int64_t taken = walkLevel(walk, offset, w, h, out);
        if (taken < 0) {
            out.release();
            return false;
        }
        offset += uint64_t(taken);
        w = std::max<uint32_t>(w >> 1, 1);
        h = std::max<uint32_t>(h >> 1, 1);
    }
    // Bytes left after the last level stay in the copy and count towards its length.
    finish(out, std::move(compressed), available);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.renderFormat = format;
    // Version 3 states premultiplication in its own flags, so unlike decodeV2 this method needs no
    // argument for it.
    out.hasPremultipliedAlpha = (flags & 2) != 0;
    return true;
}

}  // namespace lark
