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
    // Blocks are stored in rows of (width + 3) / 4. Every stored block is
    // enough to decode; fewer than reach the last whole block never are
    // (whether the partial blocks at the edges are needed is the decoder's
    // business).
    const size_t blockBytes = variant == S3tcVariant::DXT1 ? 8 : 16;
    const size_t across = (size_t(width) + 3) / 4;
    const size_t rows = height / 4;
    const size_t whole = width / 4;
    const size_t everyBlock = across * ((size_t(height) + 3) / 4) * blockBytes;
    const size_t wholeBlocks = rows == 0 || whole == 0 ? 0 : ((rows - 1) * across + whole) * blockBytes;
    if (blocks.size() >= everyBlock) fuzzCheck(decoded, "S3tcDecoder", "every block there decodes");
    if (blocks.size() < wholeBlocks) fuzzCheck(!decoded, "S3tcDecoder", "missing whole blocks are refused");
    if (!decoded) fuzzCheck(out.untouched(), "S3tcDecoder", "a refusal writes nothing");
}

}  // namespace fuzz
}  // namespace lark
