// ZipUtils::inflateLKZBuffer, plain ("LKZ!") and enciphered ("LKZp")
// containers, behind the LKZ test as the image loader calls it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/ZipUtils.h"

namespace lark {
namespace fuzz {

void fuzzLkzBuffer(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const Bytes container = input.rest();
    if (!ZipUtils::isLKZBuffer(container.data(), container.size())) return;
    const Bytes original = container;

    unsigned char* out = nullptr;
    const ssize_t length = ZipUtils::inflateLKZBuffer(container.data(), container.size(), &out);
    fuzzCheck(container == original, "LkzBuffer", "the caller's bytes are never modified");
    if (length >= 0) {
        fuzzCheck(out != nullptr, "LkzBuffer", "a container that inflates has a block");
        touch(out, size_t(length));
    } else {
        fuzzCheck(length == -1 && out == nullptr, "LkzBuffer", "a refusal is -1 without a block");
    }
    std::free(out);
}

}  // namespace fuzz
}  // namespace lark
