// Pieces shared by the 4 x 4 block decoders (S3TC and ATITC): widening of
// the short colour fields, the exact blends between two colours, the two
// kinds of alpha block and the block walk over an image.
//
// Pixels are handled packed in 32 bits with byte 0 in the low bits and
// alpha in byte 3. Blends are exact, rounded to nearest, worked out on all
// three channels at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/platform/ContainerBytes.h"

namespace lark {
namespace blocks {

using container::readLE16;
using container::readLE32;
using container::readLE64;

// 5- and 6-bit fields widened to 8 bits by repeating their top bits, so the
// largest field value becomes 255.
inline uint32_t widen5(uint32_t v) {
    return (v << 3) | (v >> 2);
}

inline uint32_t widen6(uint32_t v) {
    return (v << 2) | (v >> 4);
}

inline uint32_t pack(uint32_t byte0, uint32_t byte1, uint32_t byte2) {
    return byte0 | (byte1 << 8) | (byte2 << 16);
}

// Bytes 0-2 of a packed colour spread over 21-bit lanes of a 64-bit word
// (bits 0, 21 and 42). A small weighted sum of such words, even multiplied
// by a constant below 2^10, keeps each channel inside its lane, so one
// multiplication blends all three.
inline uint64_t spread(uint32_t packed) {
    return (packed & 0xFF) | (uint64_t(packed & 0xFF00) << 13) | (uint64_t(packed & 0xFF0000) << 26);
}

// The low 8 bits of each lane, packed again.
inline uint32_t gather(uint64_t lanes) {
    return uint32_t((lanes & 0xFF) | ((lanes >> 13) & 0xFF00) | ((lanes >> 26) & 0xFF0000));
}

constexpr uint64_t kLaneOnes = 1 | (uint64_t(1) << 21) | (uint64_t(1) << 42);

// (2 near + far) / 3 per channel, rounded, on spread colours; packed.
// x * 683 >> 11 is x / 3 for every x below 2048 (the sums stay below 767).
inline uint32_t blendThird(uint64_t near, uint64_t far) {
    return gather((2 * near + far + kLaneOnes) * 683 >> 11);
}

// (a + b) / 2 per channel, rounded, on spread colours; packed.
inline uint32_t blendHalf(uint64_t a, uint64_t b) {
    return gather((a + b + kLaneOnes) >> 1);
}

// Explicit alpha (DXT3 and ATC explicit alpha): 4 bits per pixel, widened
// by repetition (x 17). Each value lands in byte 3 of alpha[i].
void decodeExplicitAlpha(const unsigned char* block, uint32_t alpha[16]);

// Interpolated alpha (DXT5 and ATC interpolated alpha): two end points and
// 3-bit indices into the table they define: six steps between them when
// a0 > a1, otherwise four steps and then 0 and 255. Each value lands in
// byte 3 of alpha[i].
void decodeInterpolatedAlpha(const unsigned char* block, uint32_t alpha[16]);

// A packed pixel as its four bytes, byte 0 first.
inline void storePixel(uint32_t pixel, unsigned char* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, &pixel, 4);  // one store instead of four
#else
    p[0] = static_cast<unsigned char>(pixel);
    p[1] = static_cast<unsigned char>(pixel >> 8);
    p[2] = static_cast<unsigned char>(pixel >> 16);
    p[3] = static_cast<unsigned char>(pixel >> 24);
#endif
}

// Writes a block's 4 x 4 pixels, row r at target + r x pitch: pixel i takes
// the colour its 2-bit index (bits 2i of `indices`) picks, with alpha[i]
// added in when given.
inline void writeBlock(const uint32_t colours[4], uint32_t indices, unsigned char* target, size_t pitch) {
    for (int row = 0; row < 4; ++row, target += pitch, indices >>= 8) {
        for (int column = 0; column < 4; ++column) {
            storePixel(colours[(indices >> (2 * column)) & 3], target + 4 * column);
        }
    }
}

inline void writeBlock(const uint32_t colours[4], uint32_t indices, const uint32_t alpha[16],
                       unsigned char* target, size_t pitch) {
    for (int row = 0; row < 4; ++row, target += pitch, indices >>= 8, alpha += 4) {
        for (int column = 0; column < 4; ++column) {
            storePixel(colours[(indices >> (2 * column)) & 3] | alpha[column], target + 4 * column);
        }
    }
}

// Bytes of blocks a width x height image takes: its size rounded up to
// whole blocks. SIZE_MAX when no input could hold them.
size_t bytesRead(uint32_t width, uint32_t height, size_t blockSize);

// Decodes every 4 x 4 block of the image, a row of blocks at a time from
// the top. A block at the right or bottom edge covers pixels past the edge:
// those are dropped, the rest written. decode(block, target, pitch) writes
// one block's 4 x 4 RGBA pixels, row r at target + r x pitch: straight into
// the image, or into a tile for an edge block. False, with a log line naming
// the codec and nothing written, when the input is shorter than the image's
// blocks.
template <typename DecodeBlock>
bool walk(const char* codec, const unsigned char* in, size_t inLength, unsigned char* out, uint32_t width,
          uint32_t height, size_t blockSize, DecodeBlock decode) {
    if (width == 0 || height == 0) {
        return true;  // no pixel to write
    }
    const size_t needed = bytesRead(width, height, blockSize);
    if (in == nullptr || out == nullptr || inLength < needed) {
        log("%s: %zu bytes of blocks for %u x %u pixels, %zu needed", codec, in ? inLength : 0, width, height,
            needed);
        return false;
    }
    const size_t pitch = size_t(width) * 4;
    const unsigned char* block = in;
    unsigned char tile[64];
    for (size_t y0 = 0; y0 < height; y0 += 4) {
        const size_t rows = height - y0 < 4 ? height - y0 : 4;
        unsigned char* target = out + y0 * pitch;
        for (size_t x0 = 0; x0 < width; x0 += 4, block += blockSize, target += 16) {
            const size_t columns = width - x0 < 4 ? width - x0 : 4;
            if (rows == 4 && columns == 4) {
                decode(block, target, pitch);
                continue;
            }
            decode(block, tile, 16);
            for (size_t row = 0; row < rows; ++row) {
                std::memcpy(target + row * pitch, tile + row * 16, columns * 4);
            }
        }
    }
    return true;
}

}  // namespace blocks
}  // namespace lark
