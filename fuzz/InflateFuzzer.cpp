// ZipUtils::inflateMemoryWithHint (zlib and gzip streams) and the gzip
// test. Input: a byte choosing the first output size (2^(byte mod 20)
// bytes), then the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/ZipUtils.h"

namespace lark {
namespace fuzz {

void fuzzInflate(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const size_t hint = size_t(1) << (input.byte() % 20);
    const Bytes stream = input.rest();
    const Bytes original = stream;
    ZipUtils::isGZipBuffer(stream.data(), stream.size());

    unsigned char* out = nullptr;
    const size_t length = ZipUtils::inflateMemoryWithHint(stream.data(), stream.size(), &out, hint);
    fuzzCheck(stream == original, "Inflate", "the stream is not modified");
    fuzzCheck(length <= ZipUtils::getMaxInflatedSize(), "Inflate", "nothing inflates past the limit");
    // An empty stream inflates to 0 bytes in a block of its own, which the
    // caller frees as after any success.
    if (length > 0) fuzzCheck(out != nullptr, "Inflate", "an inflated stream has a block");
    touch(out, length);
    std::free(out);
}

}  // namespace fuzz
}  // namespace lark
