// Key stream and XOR schedule of enciphered ("LKZp") LKZ containers.
//
// Internal to ZipUtils, which owns the key setting. The key stream is a
// 1024-word block enciphered with XXTEA under the 128-bit key; it is derived
// once per key, under a lock, so threads that load images at the same time
// never see a half-derived stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lark {

class LkzCipher {
public:
    using Key = std::array<uint32_t, 4>;
    static constexpr std::size_t kKeyStreamWords = 1024;
    // Words from this index on are only enciphered one in kSparseStride.
    static constexpr std::size_t kDenseWords = 512;
    static constexpr std::size_t kSparseStride = 64;

    // Replaces the key; the next decipher derives the matching key stream.
    static void setKey(const Key& key);

    // XORs the key stream into the whole little-endian 32-bit words of
    // `bytes` (a trailing 1 to 3 bytes stay as they are). Its own inverse.
    static void decipher(unsigned char* bytes, std::size_t length);
};

}  // namespace lark
