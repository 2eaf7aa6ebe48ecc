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
    // Whole blocks only, stored in rows of (width + 3) / 4: the input must
    // reach the last whole block.
    const size_t blockBytes = variant == S3tcVariant::DXT1 ? 8 : 16;
    const size_t rows = height / 4;
    const size_t whole = width / 4;
    const size_t needed = rows == 0 || whole == 0 ? 0 : ((rows - 1) * ((width + 3) / 4) + whole) * blockBytes;
    fuzzCheck(decoded == (blocks.size() >= needed), "S3tcDecoder",
              "decodes exactly when every block is there");
    if (!decoded) fuzzCheck(out.untouched(), "S3tcDecoder", "a refusal writes nothing");
}

}  // namespace fuzz
}  // namespace lark
