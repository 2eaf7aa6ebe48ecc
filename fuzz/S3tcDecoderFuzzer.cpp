// s3tcDecode: S3TC blocks (DXT1, DXT3, DXT5). Input: the variant byte, width and height
// (16 bits each, little-endian, modulo kMaxBlockImageSide), then the blocks.
#include <cstddef>
#include <cstdint>

#include "fuzz/BlockDecoding.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/platform/S3tcDecoder.h"

namespace lark {
namespace fuzz {

void fuzzS3tcDecoder(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const S3tcVariant variants[] = {S3tcVariant::DXT1, S3tcVariant::DXT3, S3tcVariant::DXT5};
    const S3tcVariant variant = variants[input.byte() % 3];
    const uint32_t width = input.u16() % kMaxBlockImageSide;
    const uint32_t height = input.u16() % kMaxBlockImageSide;
    const Bytes blocks = input.rest();
    PatternedOutput out(size_t(width) * height * 4);
    const bool decoded = s3tcDecode(blocks.data(), blocks.size(), out.data(), width, height, variant);
    checkFourByFourDecode(decoded, blocks.size(), width, height, variant == S3tcVariant::DXT1 ? 8 : 16, out,
                          "S3tcDecoder");
}

}  // namespace fuzz
}  // namespace lark
