// CPU repacking of 8-bit pixel data into the formats textures upload.
//
// The statics of lark::Texture2D forward here. Each family takes the pixels
// of one source format (I8, AI88, RGB888 or RGBA8888) and writes one target
// format into a new malloc'ed buffer; targets a family does not know leave
// the input untouched. 16-bit results are in native byte order, AI88 is the
// byte I followed by the byte A, and luminance is the integer
// (299 R + 587 G + 114 B + 500) / 1000. An incomplete trailing pixel of the
// input is ignored.
#pragma once

#include <sys/types.h>

#include "lark/renderer/Texture2D.h"

namespace lark {
namespace pixelconv {

using PixelFormat = Texture2D::PixelFormat;

// Every routine returns the format *outData really holds: the target when a
// new buffer was made, otherwise the source format with *outData = data and
// *outDataLen = dataLen.
PixelFormat convert(unsigned char* data, ssize_t dataLen, PixelFormat originFormat, PixelFormat format,
                    unsigned char** outData, ssize_t* outDataLen);

PixelFormat fromI8(unsigned char* data, ssize_t dataLen, PixelFormat format, unsigned char** outData,
                   ssize_t* outDataLen);
PixelFormat fromAI88(unsigned char* data, ssize_t dataLen, PixelFormat format, unsigned char** outData,
                     ssize_t* outDataLen);
PixelFormat fromRGB888(unsigned char* data, ssize_t dataLen, PixelFormat format, unsigned char** outData,
                       ssize_t* outDataLen);
PixelFormat fromRGBA8888(unsigned char* data, ssize_t dataLen, PixelFormat format, unsigned char** outData,
                         ssize_t* outDataLen);

}  // namespace pixelconv
}  // namespace lark
