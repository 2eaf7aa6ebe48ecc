// Exact float compares on the bits, for checks made per node and per quad
// every frame: one integer OR and compare instead of one branchy float
// compare per element.
//
// A float equals 0.0f exactly when its bits, the sign bit aside, are all
// zero (+0 or -0; a NaN equals nothing), and equals 1.0f exactly when its
// bits are those of 1.0f. So an OR of several floats' bits passes
// allZero exactly when each of those floats == 0.0f.
#pragma once

#include <cstdint>
#include <cstring>

namespace lark {
namespace float_bits {

constexpr uint32_t kOne = 0x3f800000u;

inline uint32_t of(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The OR of the floats' bits passes when every one of them == 0.0f.
inline bool allZero(uint32_t orOfBits) {
    return (orOfBits << 1) == 0u;
}

inline bool isOne(float value) {
    return of(value) == kOne;
}

}  // namespace float_bits
}  // namespace lark
