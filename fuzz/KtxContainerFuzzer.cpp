// KtxContainer: KTX files of ATITC levels, under every combination of GPU support, chosen by
// the input's first byte (FuzzEnvironment.h); the file follows it.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "lark/platform/ImagePixels.h"
#include "lark/platform/KtxContainer.h"

namespace lark {
namespace fuzz {

void fuzzKtxContainer(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    const TextureSupport support = textureSupportFrom(flags);
    const Bytes bytes = input.rest();
    ImagePixels pixels;
    if (KtxContainer::decode(bytes.data(), bytes.size(), pixels, support)) {
        touchDecoded(pixels, "KtxContainer");
    }
}

}  // namespace fuzz
}  // namespace lark
