// Pieces shared by the 4 x 4 block decoders (S3TC and ATITC): the block
// walk over an image and the two kinds of alpha block.
//
// Pixels are handled packed in 32 bits with byte 0 in the low bits and
// alpha in byte 3, so colour interpolation can work on the byte-0/byte-2
// pair (mask 0xFF00FF) and on byte 1 (mask 0xFF00) in one operation each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lark/core/Log.h"
#include "lark/platform/ContainerBytes.h"

namespace lark {
namespace blocks {

using container::readLE16;
using container::readLE32;
using container::readLE64;

// Four-colour interpolation (2 a + b) * 21 >> 6 per byte of packed colours
// (alpha excluded).
inline uint32_t blendTwoThirds(uint32_t a, uint32_t b) {
    const uint32_t rb = (((a & 0xFF00FF) * 2 + (b & 0xFF00FF)) * 21 >> 6) & 0xFF00FF;
    const uint32_t g = (((a & 0xFF00) * 2 + (b & 0xFF00)) * 21 >> 6) & 0xFF00;
    return rb | g;
}

// Explicit alpha (DXT3 and ATC explicit alpha): 4 bits per pixel, x 17.
void decodeExplicitAlpha(const unsigned char* block, uint32_t alpha[16]);

// Interpolated alpha (DXT5 and ATC interpolated alpha): two end points and
// 3-bit indices into the eight-entry table they define.
void decodeInterpolatedAlpha(const unsigned char* block, uint32_t alpha[16]);

// Stores 16 packed pixels of one block at (x0, y0) of a width-wide RGBA image.
void storeBlock(const uint32_t pixels[16], unsigned char* out, size_t width, size_t x0, size_t y0);

// Bytes of blocks the walk below reads for a width x height image.
size_t bytesRead(uint32_t width, uint32_t height, size_t blockSize);

// Decodes every whole 4 x 4 block of the image, a row of blocks at a time
// from the top; a partial block at the right or bottom edge is skipped in the
// input and its pixels are left as the caller set them. decode(block, pixels)
// turns one block into 16 packed pixels. False, with a log line naming the
// codec, when the input is shorter than the blocks read.
template <typename DecodeBlock>
bool walk(const char* codec, const unsigned char* in, size_t inLength, unsigned char* out, uint32_t width,
          uint32_t height, size_t blockSize, DecodeBlock decode) {
    const size_t needed = bytesRead(width, height, blockSize);
    if (needed == 0) {
        return true;  // no whole block: nothing to read or write
    }
    if (in == nullptr || out == nullptr || inLength < needed) {
        log("%s: %zu bytes of blocks for %u x %u pixels, %zu needed", codec, in ? inLength : 0, width, height,
            needed);
        return false;
    }
    const size_t stored = (size_t(width) + 3) / 4;  // blocks per stored row
    const size_t whole = width / 4;
    uint32_t pixels[16];
    for (size_t by = 0; by < height / 4; ++by) {
        const unsigned char* block = in + by * stored * blockSize;
        for (size_t bx = 0; bx < whole; ++bx, block += blockSize) {
            decode(block, pixels);
            storeBlock(pixels, out, width, bx * 4, by * 4);
        }
    }
    return true;
}

}  // namespace blocks
}  // namespace lark
