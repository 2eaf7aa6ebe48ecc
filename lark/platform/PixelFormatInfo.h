// PixelFormatInfo: how each uploadable pixel format goes to GL, and its size.
//
// One table, built once, maps the thirteen uploadable formats (BGRA8888 to
// PVRTC2A) to their GL internal format, format and type, bits per pixel and
// whether they are compressed or carry alpha. Decoders read sizes and flags
// from it, textures the GL enums; textures know it as
// Texture2D::getPixelFormatInfoMap. ETC, S3TC and ATC have no entry. The
// table is never changed, so any thread may read it.
#pragma once

#include <GLES2/gl2.h>

#include <map>

#include "lark/platform/PixelFormat.h"

namespace lark {

struct PixelFormatInfo {
    PixelFormatInfo(GLenum anInternalFormat, GLenum aFormat, GLenum aType, int aBpp, bool aCompressed,
                    bool anAlpha)
        : internalFormat(anInternalFormat),
          format(aFormat),
          type(aType),
          bpp(aBpp),
          compressed(aCompressed),
          alpha(anAlpha) {}

    GLenum internalFormat;
    GLenum format;  // all ones for compressed formats (unused by them)
    GLenum type;    // all ones for compressed formats (unused by them)
    int bpp;
    bool compressed;
    bool alpha;
};

using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

// The thirteen uploadable formats.
const PixelFormatInfoMap& pixelFormatInfoMap();

// The format's entry; null for a format without one.
const PixelFormatInfo* findPixelFormatInfo(PixelFormat format);

}  // namespace lark
