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
    // Blocks are stored in rows of (width + 3) / 4. Every stored block is
    // enough to decode; fewer than reach the last whole block never are
    // (whether the partial blocks at the edges are needed is the decoder's
    // business).
    const size_t blockBytes = variant == AtitcVariant::ATC_RGB ? 8 : 16;
    const size_t across = (size_t(width) + 3) / 4;
    const size_t rows = height / 4;
    const size_t whole = width / 4;
    const size_t everyBlock = across * ((size_t(height) + 3) / 4) * blockBytes;
    const size_t wholeBlocks = rows == 0 || whole == 0 ? 0 : ((rows - 1) * across + whole) * blockBytes;
    if (blocks.size() >= everyBlock) fuzzCheck(decoded, "AtitcDecoder", "every block there decodes");
    if (blocks.size() < wholeBlocks) fuzzCheck(!decoded, "AtitcDecoder", "missing whole blocks are refused");
    if (!decoded) fuzzCheck(out.untouched(), "AtitcDecoder", "a refusal writes nothing");
}

}  // namespace fuzz
}  // namespace lark
