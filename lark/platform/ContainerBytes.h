// Little-endian field readers and the malloc'ed-block holder shared by the
// texture container and block decoders (PVR, DDS, KTX, S3TC, ATITC, PVRTC).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace lark {
namespace container {

inline uint32_t readLE16(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

inline uint32_t readLE32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t readLE64(const unsigned char* p) {
    return uint64_t(readLE32(p)) | (uint64_t(readLE32(p + 4)) << 32);
}

inline bool isPowerOfTwo(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

struct FreeDeleter {
    void operator()(unsigned char* block) const { std::free(block); }
};
using Block = std::unique_ptr<unsigned char, FreeDeleter>;

}  // namespace container
}  // namespace lark
