// DdsContainer: DDS files of S3TC levels, under every combination of GPU support, chosen by
// the input's first byte (FuzzEnvironment.h); the file follows it.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "lark/platform/DdsContainer.h"
#include "lark/platform/ImagePixels.h"

namespace lark {
namespace fuzz {

void fuzzDdsContainer(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    const TextureSupport support = textureSupportFrom(flags);
    const Bytes bytes = input.rest();
    ImagePixels pixels;
    if (DdsContainer::decode(bytes.data(), bytes.size(), pixels, support)) {
        touchDecoded(pixels, "DdsContainer");
    }
}

}  // namespace fuzz
}  // namespace lark
