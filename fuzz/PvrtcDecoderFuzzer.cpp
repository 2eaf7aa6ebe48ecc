// pvrtcDecompress: PVRTC words. Input: the mode byte (bit 0: 2 bits per
// pixel), width and height (16 bits each, little-endian, modulo
// kMaxBlockImageSide; only powers of two decode), then the words.
#include <cstddef>
#include <cstdint>

#include "fuzz/BlockDecoding.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/platform/PvrtcDecoder.h"

namespace lark {
namespace fuzz {

void fuzzPvrtcDecoder(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool twoBit = input.flag();
    const uint32_t width = input.u16() % kMaxBlockImageSide;
    const uint32_t height = input.u16() % kMaxBlockImageSide;
    const Bytes words = input.rest();
    PatternedOutput out(size_t(width) * height * 4);
    const bool decoded = pvrtcDecompress(words.data(), words.size(), width, height, out.data(), twoBit);
    const auto powerOfTwo = [](uint32_t n) { return n != 0 && (n & (n - 1)) == 0; };
    if (!powerOfTwo(width) || !powerOfTwo(height)) {
        fuzzCheck(!decoded, "PvrtcDecoder", "only power-of-two sizes decode");
    }
    if (!decoded) fuzzCheck(out.untouched(), "PvrtcDecoder", "a refusal writes nothing");
}

}  // namespace fuzz
}  // namespace lark
