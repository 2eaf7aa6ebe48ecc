// PkmContainer: PKM files of one ETC1 image, always decoded in software.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzChecks.h"
#include "lark/platform/ImagePixels.h"
#include "lark/platform/PkmContainer.h"

namespace lark {
namespace fuzz {

void fuzzPkmContainer(const uint8_t* data, size_t size) {
    ImagePixels pixels;
    if (PkmContainer::decode(data, size, pixels)) {
        touchDecoded(pixels, "PkmContainer");
    }
}

}  // namespace fuzz
}  // namespace lark
