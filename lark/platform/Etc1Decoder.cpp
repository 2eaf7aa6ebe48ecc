/*
 * Decodes ETC1 blocks to RGB888 or RGB565 and reads the fields of a PKM header. etc1DecodeImage
 * checks its arguments, then has decodeBlock expand each block into a 4 x 4 RGB tile, from which
 * it copies or packs the pixels that lie inside the image. The header functions stand apart from
 * this: the decoder expects its input to start at the first block, after any header.
 */
#include "lark/platform/Etc1Decoder.h"

#include <cstring>

#include "lark/base/Log.h"

namespace lark {
namespace {

constexpr unsigned char kPkmMagic[6] = {'P', 'K', 'M', ' ', '1', '0'};
constexpr size_t kPkmFormatOffset = 6;
constexpr size_t kPkmEncodedWidthOffset = 8;
constexpr size_t kPkmEncodedHeightOffset = 10;
constexpr size_t kPkmWidthOffset = 12;
constexpr size_t kPkmHeightOffset = 14;

// Each row holds a small and a large step, then the same two negated, so the high bit of a pixel's
// index picks the sign and the low bit the size.
constexpr int kModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// PKM fields and ETC1 blocks are big-endian, unlike the fields the other containers read through
// ContainerBytes.h.
inline uint32_t readBE16(const unsigned char* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}

inline uint32_t readBE32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline int widen4(uint32_t v) {
    return int(v * 17);
}

inline int widen5(uint32_t v) {
    return int((v << 3) | (v >> 2));
}

// Differential codes 4..7 stand for -4..-1.
inline uint32_t addDelta(uint32_t base, uint32_t code) {
    const int delta = code < 4 ? int(code) : int(code) - 8;
    // The mask keeps the sum in 5 bits, as widen5 needs: base 30 with code 3 gives 33 and wraps to
    // 1.
    return uint32_t(int(base) + delta) & 31u;
}

// Needed because a base colour plus its modifier can leave the byte range: 250 + 183 must become
// 255 and not wrap.
inline unsigned char clamp255(int v) {
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One 8-byte block into 4 x 4 RGB pixels, row by row.
void decodeBlock(const unsigned char* block, unsigned char tile[48]) {
    const uint32_t high = readBE32(block);
    const uint32_t low = readBE32(block + 4);
    const bool differential = (high & 2) != 0;
    const bool flipped = (high & 1) != 0;
    const int* table1 = kModifiers[(high >> 5) & 7];
    const int* table2 = kModifiers[(high >> 2) & 7];

    int base1[3];
    int base2[3];
    for (int c = 0; c < 3; ++c) {
        const int shift = 24 - 8 * c;  // red in byte 0, green in byte 1, blue in byte 2
        // The two modes split a colour byte differently. 0xA3 is base 20 and delta 3 in
        // differential mode, giving 20 and 23 (165 and 189 once widened); otherwise it is the
        // nibbles 10 and 3, giving 170 and 51.
        if (differential) {
            const uint32_t first = (high >> (shift + 3)) & 31;
            base1[c] = widen5(first);
            base2[c] = widen5(addDelta(first, (high >> shift) & 7));
        } else {
            base1[c] = widen4((high >> (shift + 4)) & 15);
            base2[c] = widen4((high >> shift) & 15);
        }
    }

    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // A flipped block is divided into top and bottom halves, an unflipped one into left
            // and right.
            const bool second = flipped ? y >= 2 : x >= 2;
            // Indices run down the columns, not along the rows: x = 1, y = 2 is bit 6, with its
            // high bit at 22.
            const int bit = x * 4 + y;
            const uint32_t index = (((low >> (bit + 16)) & 1) << 1) | ((low >> bit) & 1);
            const int modifier = second ? table2[index] : table1[index];
            const int* base = second ? base2 : base1;
            unsigned char* pixel = tile + (y * 4 + x) * 3;
            pixel[0] = clamp255(base[0] + modifier);
            pixel[1] = clamp255(base[1] + modifier);
            pixel[2] = clamp255(base[2] + modifier);
        }
    }
}

}  // namespace

// The encoded size must be the real one rounded up by less than a block: 5 pixels may be stored as
// 8, but not as 9. Testing >= first keeps the unsigned subtractions from wrapping. Sixteen bytes
// must be readable at header.
bool etc1PkmIsValid(const unsigned char* header) {
    if (header == nullptr) {
        return false;
    }
    if (std::memcmp(header, kPkmMagic, sizeof kPkmMagic) != 0) {
        return false;
    }
    const uint32_t format = readBE16(header + kPkmFormatOffset);
    const uint32_t encodedWidth = readBE16(header + kPkmEncodedWidthOffset);
    const uint32_t encodedHeight = readBE16(header + kPkmEncodedHeightOffset);
    const uint32_t width = readBE16(header + kPkmWidthOffset);
    const uint32_t height = readBE16(header + kPkmHeightOffset);
    return format == 0 && encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

// Neither getter checks anything; call etc1PkmIsValid on the header first.
uint32_t etc1PkmGetWidth(const unsigned char* header) {
    return readBE16(header + kPkmWidthOffset);
}

uint32_t etc1PkmGetHeight(const unsigned char* header) {
    return readBE16(header + kPkmHeightOffset);
}

// Returns 0 on success and -1, with a log line, on refusal. Refusals come before the first write,
// so out is then untouched.
int etc1DecodeImage(const unsigned char* in, size_t inLength, unsigned char* out, uint32_t width,
                    uint32_t height, uint32_t pixelSize, uint32_t stride) {
    if (pixelSize != 2 && pixelSize != 3) {
        log("ETC1: cannot decode to %u bytes per pixel", pixelSize);
        return -1;
    }
    // An empty image succeeds even with null pointers, since this comes before they are checked.
    if (width == 0 || height == 0) {
        return 0;
    }
    if (uint64_t(stride) < uint64_t(width) * pixelSize) {
        log("ETC1: a stride of %u bytes is shorter than a row of %u pixels", stride, width);
        return -1;
    }
    const size_t blocksAcross = (size_t(width) + 3) / 4;
    const size_t blocksDown = (size_t(height) + 3) / 4;
    const size_t needed = blocksAcross * blocksDown * kEtc1EncodedBlockSize;
    if (in == nullptr || out == nullptr || inLength < needed) {
        log("ETC1: %zu bytes of blocks for %u x %u pixels, %zu needed", in ? inLength : 0, width, height,
            needed);
        return -1;
    }

    unsigned char tile[48];
    for (size_t by = 0; by < blocksDown; ++by) {
        const size_t y0 = by * 4;
        // Blocks at the bottom edge may reach past the image: with a height of 6, the second row
        // of blocks supplies only 2 rows.
        const size_t rows = height - y0 < 4 ? height - y0 : 4;
        for (size_t bx = 0; bx < blocksAcross; ++bx, in += kEtc1EncodedBlockSize) {
            decodeBlock(in, tile);
            const size_t x0 = bx * 4;
            const size_t columns = width - x0 < 4 ? width - x0 : 4;
            for (size_t ty = 0; ty < rows; ++ty) {
                // Rows are stride bytes apart, and any padding after a row's pixels is left
                // unwritten.
                unsigned char* row = out + (y0 + ty) * stride + x0 * pixelSize;
                const unsigned char* source = tile + ty * 12;
                if (pixelSize == 3) {
                    std::memcpy(row, source, columns * 3);
                    continue;
                }
                for (size_t tx = 0; tx < columns; ++tx, source += 3) {
                    // Packs RGB565 with red on top and stores the low byte first: (255, 128, 0)
                    // becomes 0xFC00, written as 0x00, 0xFC.
                    const uint32_t word = ((uint32_t(source[0]) >> 3) << 11) |
                                          ((uint32_t(source[1]) >> 2) << 5) | (source[2] >> 3);
                    row[tx * 2] = static_cast<unsigned char>(word);
                    row[tx * 2 + 1] = static_cast<unsigned char>(word >> 8);
                }
            }
        }
    }
    return 0;
}

}  // namespace lark
