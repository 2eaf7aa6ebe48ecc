#include "lark/platform/BlockCompression.h"

#include <cstdint>

namespace lark {
namespace blocks {

void decodeExplicitAlpha(const unsigned char* block, uint32_t alpha[16]) {
    const uint64_t bits = readLE64(block);
    for (int i = 0; i < 16; ++i) {
        alpha[i] = uint32_t((bits >> (4 * i)) & 0xF) * 17;
    }
}

void decodeInterpolatedAlpha(const unsigned char* block, uint32_t alpha[16]) {
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint32_t table[8] = {a0, a1};
    if (a0 >= a1) {
        for (uint32_t i = 1; i <= 6; ++i) {
            table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        for (uint32_t i = 1; i <= 4; ++i) {
            table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
        table[6] = 0;
        table[7] = 255;
    }
    const uint64_t bits = readLE64(block) >> 16;
    for (int i = 0; i < 16; ++i) {
        alpha[i] = table[(bits >> (3 * i)) & 7];
    }
}

void storeBlock(const uint32_t pixels[16], unsigned char* out, size_t width, size_t x0, size_t y0) {
    for (size_t row = 0; row < 4; ++row) {
        unsigned char* p = out + ((y0 + row) * width + x0) * 4;
        for (size_t column = 0; column < 4; ++column, p += 4) {
            const uint32_t pixel = pixels[row * 4 + column];
            p[0] = static_cast<unsigned char>(pixel);
            p[1] = static_cast<unsigned char>(pixel >> 8);
            p[2] = static_cast<unsigned char>(pixel >> 16);
            p[3] = static_cast<unsigned char>(pixel >> 24);
        }
    }
}

size_t bytesRead(uint32_t width, uint32_t height, size_t blockSize) {
    const size_t rows = height / 4;
    const size_t whole = width / 4;
    if (rows == 0 || whole == 0) {
        return 0;
    }
    const size_t stored = (size_t(width) + 3) / 4;
    const size_t blockCount = (rows - 1) * stored + whole;  // below 2^61 for 32-bit sizes
    if (blockCount > SIZE_MAX / blockSize) {
        return SIZE_MAX;  // more than any input can hold
    }
    return blockCount * blockSize;
}

}  // namespace blocks
}  // namespace lark
