// atitcDecode: ATITC blocks (ATC RGB, explicit and interpolated alpha). Input: the variant byte, width and
// height (16 bits each, little-endian, modulo kMaxBlockImageSide), then the blocks.
#include <cstddef>
#include <cstdint>

#include "fuzz/BlockDecoding.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/platform/AtitcDecoder.h"

namespace lark {
namespace fuzz {

void fuzzAtitcDecoder(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const AtitcVariant variants[] = {AtitcVariant::ATC_RGB, AtitcVariant::ATC_EXPLICIT_ALPHA,
                                     AtitcVariant::ATC_INTERPOLATED_ALPHA};
    const AtitcVariant variant = variants[input.byte() % 3];
    const uint32_t width = input.u16() % kMaxBlockImageSide;
    const uint32_t height = input.u16() % kMaxBlockImageSide;
    const Bytes blocks = input.rest();
    PatternedOutput out(size_t(width) * height * 4);
    const bool decoded = atitcDecode(blocks.data(), blocks.size(), out.data(), width, height, variant);
    checkFourByFourDecode(decoded, blocks.size(), width, height, variant == AtitcVariant::ATC_RGB ? 8 : 16,
                          out, "AtitcDecoder");
}

}  // namespace fuzz
}  // namespace lark
