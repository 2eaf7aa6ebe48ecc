// Shared by the block decoder targets: an output block of exactly the size
// the decoder may write, filled with a pattern, so that a decoder that
// writes outside it is reported and one that refuses can be checked to
// have written nothing.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace fuzz
}  // namespace lark
