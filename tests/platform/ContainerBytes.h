// Compressed texture containers built byte by byte from their layouts: PVR
// versions 2 and 3 and KTX, little-endian fields, and seeded random bytes
// for level data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/FileHelpers.h"

namespace lark {
namespace test {

// Seeded random bytes: level data whose content does not matter.
inline Bytes noise(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (unsigned char& b : out) b = static_cast<unsigned char>(random());
    return out;
}

inline void put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

inline void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline void put64(Bytes& out, uint64_t v) {
    put32(out, uint32_t(v));
    put32(out, uint32_t(v >> 32));
}

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A PVR version 2 file: the 52-byte header and the level data.
inline Bytes pvrV2(uint32_t width, uint32_t height, uint32_t formatCode, const Bytes& levels,
                   uint32_t declaredLength = UINT32_MAX) {
    Bytes file;
    put32(file, 52);
    put32(file, height);
    put32(file, width);
    put32(file, 0);
    put32(file, formatCode);
    put32(file, declaredLength == UINT32_MAX ? uint32_t(levels.size()) : declaredLength);
    put32(file, 0);
    for (int i = 0; i < 4; ++i) {
        put32(file, 0);
    }
    file.insert(file.end(), {'P', 'V', 'R', '!'});
    put32(file, 1);
    return concat(file, levels);
}

// A PVR version 3 file: header, metadata, level data.
inline Bytes pvrV3(uint32_t width, uint32_t height, uint64_t pixelFormat, uint32_t levelCount,
                   const Bytes& levels, uint32_t flags = 0, const Bytes& metadata = {},
                   uint32_t declaredMetadata = UINT32_MAX) {
    Bytes file{'P', 'V', 'R', 3};
    put32(file, flags);
    put64(file, pixelFormat);
    put32(file, 0);
    put32(file, 0);
    put32(file, height);
    put32(file, width);
    put32(file, 1);
    put32(file, 1);
    put32(file, 1);
    put32(file, levelCount);
    put32(file, declaredMetadata == UINT32_MAX ? uint32_t(metadata.size()) : declaredMetadata);
    return concat(concat(file, metadata), levels);
}

inline constexpr uint64_t pvrChannels(char c0, char c1, char c2, char c3, unsigned b0, unsigned b1,
                                      unsigned b2, unsigned b3) {
    return uint64_t(uint8_t(c0)) | (uint64_t(uint8_t(c1)) << 8) | (uint64_t(uint8_t(c2)) << 16) |
           (uint64_t(uint8_t(c3)) << 24) | (uint64_t(b0) << 32) | (uint64_t(b1) << 40) |
           (uint64_t(b2) << 48) | (uint64_t(b3) << 56);
}

// A KTX file: the 64-byte header, key/value data, then each level preceded
// by its size word.
inline Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, const std::vector<Bytes>& levels,
                 const Bytes& keyValues = {}, uint32_t declaredLevels = UINT32_MAX) {
    Bytes file{0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    put32(file, 0x04030201);
    put32(file, 0);  // GL type: compressed
    put32(file, 1);
    put32(file, 0);  // GL format
    put32(file, internalFormat);
    put32(file, 0x1907);  // base internal format GL_RGB
    put32(file, width);
    put32(file, height);
    put32(file, 0);
    put32(file, 0);
    put32(file, 1);
    put32(file, declaredLevels == UINT32_MAX ? uint32_t(levels.size()) : declaredLevels);
    put32(file, uint32_t(keyValues.size()));
    file = concat(file, keyValues);
    for (const Bytes& level : levels) {
        put32(file, uint32_t(level.size()));
        file = concat(file, level);
    }
    return file;
}

}  // namespace test
}  // namespace lark
