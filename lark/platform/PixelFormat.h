// PixelFormat: the formats pixels are decoded into and textures are made in.
//
// Image decoders produce them and the renderer uploads them, so the
// enumeration lives with the decoders, below the renderer; textures know it
// as Texture2D::PixelFormat. Only BGRA8888 to PVRTC2A can be uploaded (see
// PixelFormatInfo.h); ETC, S3TC and ATC data is decoded in software first.
#pragma once

#include <cstdint>

namespace lark {

enum class PixelFormat : int32_t {
    NONE = -1,
    AUTO = 0,  // keep the source's format
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
};

}  // namespace lark
