// Shared by the block decoder targets: an output block of exactly the size
// the decoder may write, filled with a pattern, so that a decoder that
// writes outside it is reported and one that refuses can be checked to
// have written nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"

namespace lark {
namespace fuzz {

// Sizes are taken modulo this, so an output block stays a few megabytes.
constexpr uint32_t kMaxBlockImageSide = 1024;

class PatternedOutput {
public:
    explicit PatternedOutput(size_t size) : _bytes(size, kPattern) {}
    unsigned char* data() { return _bytes.empty() ? nullptr : _bytes.data(); }
    size_t size() const { return _bytes.size(); }
    bool untouched() const {
        for (unsigned char b : _bytes)
            if (b != kPattern) return false;
        return true;
    }

private:
    static constexpr unsigned char kPattern = 0xA5;
    Bytes _bytes;
};

// What a decoder of 4 x 4 blocks stored in rows of (width + 3) / 4 must do
// with `available` bytes: every stored block is enough to decode; fewer than
// reach the last whole block never are (whether the partial blocks at the
// edges are needed is the decoder's business); a refusal writes nothing.
inline void checkFourByFourDecode(bool decoded, size_t available, uint32_t width, uint32_t height,
                                  size_t blockBytes, const PatternedOutput& out, const char* target) {
    const size_t across = (size_t(width) + 3) / 4;
    const size_t rows = height / 4;
    const size_t whole = width / 4;
    const size_t everyBlock = across * ((size_t(height) + 3) / 4) * blockBytes;
    const size_t wholeBlocks = rows == 0 || whole == 0 ? 0 : ((rows - 1) * across + whole) * blockBytes;
    if (available >= everyBlock) fuzzCheck(decoded, target, "every block there decodes");
    if (available < wholeBlocks) fuzzCheck(!decoded, target, "missing whole blocks are refused");
    if (!decoded) fuzzCheck(out.untouched(), target, "a refusal writes nothing");
}

}  // namespace fuzz
}  // namespace lark
