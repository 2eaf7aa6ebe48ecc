// Mipmap levels of 4x4 block-compressed containers (DDS, KTX): finding each
// level in the file, then either keeping the compressed levels for a GPU
// that takes them or decoding every level into RGBA8888.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "lark/platform/ImagePixels.h"

namespace lark {

struct BlockLevel {
    uint32_t width;
    uint32_t height;
    uint64_t offset;  // from the start of the level data
    uint64_t size;
};

struct BlockLevelWalk {
    BlockLevel levels[kMaxMipmapLevels];
    uint32_t count = 0;
    uint64_t decodedBytes = 0;  // all levels as RGBA8888
};

// Finds up to `levels` levels (each at least 1x1) of `blockBytes` per block
// in `available` bytes, each followed by `gapAfterLevel` bytes. False, with a
// log line naming the codec, when the data ends inside a level.
bool walkBlockLevels(uint32_t width, uint32_t height, uint32_t levels, uint32_t blockBytes,
                     uint64_t available, uint64_t gapAfterLevel, const char* codec, BlockLevelWalk& walk);

// Decodes one level into RGBA8888; false refuses the image.
using BlockLevelDecoder = std::function<bool(const unsigned char* in, size_t inLength, unsigned char* out,
                                             uint32_t width, uint32_t height)>;

// Fills `out` from the walked levels: a copy of the level data with the
// levels pointing into it when `keepCompressed` (format `compressedFormat`),
// otherwise every level decoded into one zero-filled RGBA8888 block.
bool storeBlockLevels(ImagePixels& out, const unsigned char* levelData, uint64_t available,
                      const BlockLevelWalk& walk, bool keepCompressed, PixelFormat compressedFormat,
                      const BlockLevelDecoder& decode, const char* codec);

}  // namespace lark
