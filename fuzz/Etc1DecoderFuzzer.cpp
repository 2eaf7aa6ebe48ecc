// etc1DecodeImage: ETC1 blocks. Input: width and height (16 bits each,
// little-endian, modulo kMaxBlockImageSide), the pixel size byte (modulo 4:
// 2 and 3 are the valid ones), a stride adjustment byte (the row bytes plus
// -8 to +7), then the blocks. Also the PKM header test on the first 16
// bytes of the blocks.
#include <cstddef>
#include <cstdint>

#include "fuzz/BlockDecoding.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/platform/Etc1Decoder.h"

namespace lark {
namespace fuzz {

void fuzzEtc1Decoder(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint32_t width = input.u16() % kMaxBlockImageSide;
    const uint32_t height = input.u16() % kMaxBlockImageSide;
    const uint32_t pixelSize = input.byte() % 4;
    const int64_t adjustment = int64_t(input.byte() % 16) - 8;
    const int64_t rowBytes = int64_t(width) * pixelSize;
    const uint32_t stride = uint32_t(rowBytes + adjustment > 0 ? rowBytes + adjustment : 0);
    const Bytes blocks = input.rest();
    if (blocks.size() >= kEtc1PkmHeaderSize) {
        const Bytes header(blocks.begin(), blocks.begin() + kEtc1PkmHeaderSize);
        if (etc1PkmIsValid(header.data())) {
            fuzzCheck(etc1PkmGetWidth(header.data()) <= 0xFFFF && etc1PkmGetHeight(header.data()) <= 0xFFFF,
                      "Etc1Decoder", "PKM sizes are 16-bit");
        }
    }

    PatternedOutput out(size_t(stride) * height);
    const int result =
        etc1DecodeImage(blocks.data(), blocks.size(), out.data(), width, height, pixelSize, stride);
    if (width == 0 || height == 0) return;
    const size_t needed = size_t((width + 3) / 4) * ((height + 3) / 4) * kEtc1EncodedBlockSize;
    const bool valid =
        (pixelSize == 2 || pixelSize == 3) && int64_t(stride) >= rowBytes && blocks.size() >= needed;
    fuzzCheck(result == (valid ? 0 : -1), "Etc1Decoder", "decodes exactly when the call is valid");
    if (result != 0) fuzzCheck(out.untouched(), "Etc1Decoder", "a refusal writes nothing");
}

}  // namespace fuzz
}  // namespace lark
