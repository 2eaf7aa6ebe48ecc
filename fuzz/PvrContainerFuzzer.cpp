// PvrContainer: PVR files, versions 2 and 3, under every combination of GPU
// support, chosen by the input's first byte (FuzzEnvironment.h; bit 6 is
// the version 2 premultiplied setting); the file follows it.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "lark/platform/ImagePixels.h"
#include "lark/platform/PvrContainer.h"

namespace lark {
namespace fuzz {

void fuzzPvrContainer(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    const TextureSupport support = textureSupportFrom(flags);
    const Bytes bytes = input.rest();
    ImagePixels pixels;
    if (PvrContainer::decode(bytes.data(), bytes.size(), pixels, support, (flags & 0x40) != 0)) {
        touchDecoded(pixels, "PvrContainer");
    }
}

}  // namespace fuzz
}  // namespace lark
