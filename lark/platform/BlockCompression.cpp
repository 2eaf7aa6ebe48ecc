#include "lark/platform/BlockCompression.h"

#include <cstdint>

namespace lark {
namespace blocks {

void decodeExplicitAlpha(const unsigned char* block, uint32_t alpha[16]) {
    const uint64_t bits = readLE64(block);
    for (int i = 0; i < 16; ++i) {
        alpha[i] = (uint32_t((bits >> (4 * i)) & 0xF) * 17) << 24;
    }
}

void decodeInterpolatedAlpha(const unsigned char* block, uint32_t alpha[16]) {
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint32_t table[8] = {a0, a1};
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; ++i) {
            table[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
        }
    } else {
        // Equal end points take this form too: encoders use it for blocks
        // that need exact 0 and 255 (indices 6 and 7) beside one value.
        for (uint32_t i = 1; i <= 4; ++i) {
            table[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        }
        table[6] = 0;
        table[7] = 255;
    }
    const uint64_t bits = readLE64(block) >> 16;
    for (int i = 0; i < 16; ++i) {
        alpha[i] = table[(bits >> (3 * i)) & 7] << 24;
    }
}

size_t bytesRead(uint32_t width, uint32_t height, size_t blockSize) {
    const uint64_t across = (uint64_t(width) + 3) / 4;
    const uint64_t down = (uint64_t(height) + 3) / 4;
    const uint64_t blockCount = across * down;  // below 2^61 for 32-bit sizes
    if (blockCount > SIZE_MAX / blockSize) {
        return SIZE_MAX;  // more than any input can hold
    }
    return size_t(blockCount) * blockSize;
}

}  // namespace blocks
}  // namespace lark
