/*
 * Turns a PKM file in memory into RGB888 pixels, checking header, size limits and block bytes
 * before it allocates, and filling in the image's dimensions and format only once decoding has
 * succeeded.
 */
#include "lark/platform/PkmContainer.h"

#include "lark/base/Log.h"
#include "lark/platform/Etc1Decoder.h"

namespace lark {

bool PkmContainer::decode(const unsigned char* data, size_t length, ImagePixels& out) {
    out.release();
    // The length test comes first because etc1PkmIsValid gets no length; it also keeps the later
    // subtractions of the header size from wrapping.
    if (data == nullptr || length < kEtc1PkmHeaderSize || !etc1PkmIsValid(data)) {
        log("PKM: the header is not valid");
        return false;
    }
    const uint32_t width = etc1PkmGetWidth(data);
    const uint32_t height = etc1PkmGetHeight(data);
    if (!ImagePixels::fitsLimits(width, height, 3, "PKM")) {
        return false;
    }
    // Each block covers 4 x 4 pixels and partial blocks count whole: 5 x 4 pixels take 2 x 1
    // blocks.
    const uint64_t blockBytes = uint64_t((width + 3) / 4) * ((height + 3) / 4) * kEtc1EncodedBlockSize;
    if (length - kEtc1PkmHeaderSize < blockBytes) {
        log("PKM: %zu bytes of blocks for %u x %u pixels, %llu needed", length - kEtc1PkmHeaderSize, width,
            height, static_cast<unsigned long long>(blockBytes));
        return false;
    }
    if (!out.admits(width, height, uint64_t(width) * height * 3, "PKM") ||
        !out.allocate(uint64_t(width) * height * 3, false, "PKM")) {
        return false;
    }
    if (etc1DecodeImage(data + kEtc1PkmHeaderSize, length - kEtc1PkmHeaderSize, out.data, width, height, 3,
                        width * 3) != 0) {
        log("PKM: the ETC1 blocks cannot be decoded");
        out.release();
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.renderFormat = PixelFormat::RGB888;
    return true;
}

}  // namespace lark
