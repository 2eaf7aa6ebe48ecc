// Hand-built blocks for the software texture decoders' tests: little-endian
// words, S3TC-style colour blocks and DXT5 alpha blocks, pixel access, and
// the byte an output keeps where a decoder must not write, and the sizes the
// edge tests use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tests/support/FileHelpers.h"

namespace lark {
namespace test {

// Output bytes a decoder has not written keep this value.
constexpr unsigned char kUntouched = 0xCD;
// The header of a DDS file, in front of its blocks.
constexpr size_t kDdsHeaderSize = 128;

using Pixel = std::array<int, 4>;

inline Pixel pixelAt(const Bytes& rgba, uint32_t width, uint32_t x, uint32_t y) {
    const unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The four colours a 4 x 4 block's indices select, read from pixels 0-3
// (indices 0, 1, 2, 3 in the first row).
inline std::array<Pixel, 4> firstRow(const Bytes& out) {
    return {pixelAt(out, 4, 0, 0), pixelAt(out, 4, 1, 0), pixelAt(out, 4, 2, 0), pixelAt(out, 4, 3, 0)};
}

inline void append16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

inline void append32(Bytes& out, uint32_t v) {
    append16(out, v & 0xFFFF);
    append16(out, v >> 16);
}

inline void append64(Bytes& out, uint64_t v) {
    append32(out, uint32_t(v));
    append32(out, uint32_t(v >> 32));
}

// 2-bit indices, pixel i (row by row) in bits 2i.
inline uint32_t colourIndices(int (*indexOf)(int)) {
    uint32_t word = 0;
    for (int i = 0; i < 16; ++i) word |= uint32_t(indexOf(i) & 3) << (2 * i);
    return word;
}

inline Bytes colourBlock(uint32_t c0, uint32_t c1, uint32_t indices) {
    Bytes block;
    append16(block, c0);
    append16(block, c1);
    append32(block, indices);
    return block;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline int indexIsPixelMod4(int i) {
    return i % 4;
}

// The top-left width x height pixels of an RGBA image `fullWidth` wide.
inline Bytes topLeft(const Bytes& rgba, uint32_t fullWidth, uint32_t width, uint32_t height) {
    Bytes out;
    for (uint32_t y = 0; y < height; ++y) {
        const auto row = rgba.begin() + ptrdiff_t(size_t(y) * fullWidth * 4);
        out.insert(out.end(), row, row + ptrdiff_t(width) * 4);
    }
    return out;
}

// Sizes that end inside a 4 x 4 block (and one that does not); the fixture
// generator makes files of the same sizes.
struct EdgeSize {
    uint32_t width, height;
};
constexpr EdgeSize kEdgeSizes[] = {{37, 21}, {1, 1}, {2, 2}, {5, 3}, {3, 6}, {13, 1}, {4, 4}};

inline Bytes dxt5AlphaBlock(int a0, int a1) {
    uint64_t bits = uint64_t(a0) | (uint64_t(a1) << 8);
    for (int i = 0; i < 16; ++i) bits |= uint64_t(i % 8) << (16 + 3 * i);
    Bytes block;
    append64(block, bits);
    return block + colourBlock(0, 0, 0);
}

}  // namespace test
}  // namespace lark
