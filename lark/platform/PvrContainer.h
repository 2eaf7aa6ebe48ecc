// PVR texture files, versions 2 and 3: header, pixel-format tables and the
// mipmap walk. PVRTC levels go to the GPU as they are when it takes PVRTC and
// are decoded to RGBA8888 otherwise; ETC1 levels (version 3) are always
// decoded to RGB888 unless the GPU takes ETC.
//
// Sizes in the header are bounded by the real data: every level must hold
// what its upload or its software decode reads (w x h pixels of a plain
// format, every block of a compressed one), the version 2 data length and
// the version 3 metadata length must lie inside the file, and more than 16
// levels are refused.
#pragma once

#include <cstddef>

#include "lark/platform/ImagePixels.h"
#include "lark/platform/TextureSupport.h"

namespace lark {

class PvrContainer {
public:
    static constexpr size_t kHeaderSize = 52;

    // Version 2 first, then version 3; the first success decides.
    static bool decode(const unsigned char* data, size_t length, ImagePixels& out,
                       const TextureSupport& support, bool v2HasPremultipliedAlpha);

    // Each false with a log line; `out` is left empty then.
    static bool decodeV2(const unsigned char* data, size_t length, ImagePixels& out,
                         const TextureSupport& support, bool hasPremultipliedAlpha);
    static bool decodeV3(const unsigned char* data, size_t length, ImagePixels& out,
                         const TextureSupport& support);
};

}  // namespace lark
