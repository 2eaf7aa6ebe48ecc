/*
 * Turns the mipmap chain of a block-compressed image into a filled ImagePixels in two steps.
 * walkBlockLevels only does arithmetic on sizes and records where each level lies;
 * storeBlockLevels then trusts those offsets, so it must be given the same level data and a walk
 * that returned true. The dimensions and the mipmap count of the image itself are left for the
 * caller to set.
 */
#include "lark/platform/BlockLevels.h"

#include <algorithm>
#include <cstring>

#include "lark/base/Log.h"

namespace lark {

bool walkBlockLevels(uint32_t width, uint32_t height, uint32_t levels, uint32_t blockBytes,
                     uint64_t available, uint64_t gapAfterLevel, const char* codec, BlockLevelWalk& walk) {
    walk.count = 0;
    walk.decodedBytes = 0;
    uint64_t offset = 0;
    // Halving goes on until both sides reach 0, and a side that gets there first counts as 1: 5x3
    // gives 5x3, 2x1 and 1x1, then stops even if more levels were asked for.
    for (uint32_t w = width, h = height;
         walk.count < levels && walk.count < kMaxMipmapLevels && (w != 0 || h != 0); w >>= 1, h >>= 1) {
        const uint32_t lw = std::max<uint32_t>(w, 1);
        const uint32_t lh = std::max<uint32_t>(h, 1);
        const uint64_t size = uint64_t((lw + 3) / 4) * ((lh + 3) / 4) * blockBytes;
        // The gap can push offset past the end, so this is tested first; otherwise available -
        // offset would wrap to a huge number.
        if (offset > available || size > available - offset) {
            log("%s: the file ends inside level %u", codec, walk.count);
            return false;
        }
        walk.levels[walk.count++] = {lw, lh, offset, size};
        offset += size + gapAfterLevel;
        walk.decodedBytes += uint64_t(lw) * lh * 4;
    }
    return true;
}

bool storeBlockLevels(ImagePixels& out, const unsigned char* levelData, uint64_t available,
                      const BlockLevelWalk& walk, bool keepCompressed, PixelFormat compressedFormat,
                      const BlockLevelDecoder& decode, const char* codec) {
    // From the header, before anything is allocated: what the image will
    // hold against the one-image limit and what the textures leave.
    const uint64_t bytes = keepCompressed ? available : walk.decodedBytes;
    if (walk.count == 0 || !out.admits(walk.levels[0].width, walk.levels[0].height, bytes, codec)) {
        return false;
    }
    if (keepCompressed) {
        if (!out.allocate(available, false, codec)) {
            return false;
        }
        std::memcpy(out.data, levelData, size_t(available));
        for (uint32_t i = 0; i < walk.count; ++i) {
            const BlockLevel& level = walk.levels[i];
            out.mipmaps[i] = {out.data + level.offset, static_cast<int>(level.size)};
        }
        out.renderFormat = compressedFormat;
        return true;
    }

    if (!out.allocate(walk.decodedBytes, true, codec)) {
        return false;
    }
    // Decoded levels are packed without gaps, so their positions differ from the offsets in the
    // file: a 5x3 level takes 60 bytes here.
    uint64_t position = 0;
    for (uint32_t i = 0; i < walk.count; ++i) {
        const BlockLevel& level = walk.levels[i];
        unsigned char* target = out.data + position;
        if (!decode(levelData + level.offset, size_t(level.size), target, level.width, level.height)) {
            out.release();
            return false;
        }
        const uint64_t bytes = uint64_t(level.width) * level.height * 4;
        out.mipmaps[i] = {target, static_cast<int>(bytes)};
        position += bytes;
    }
    out.renderFormat = PixelFormat::RGBA8888;
    return true;
}

}  // namespace lark
