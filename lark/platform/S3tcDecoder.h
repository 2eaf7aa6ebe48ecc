// S3TC (DXT1, DXT3, DXT5) software decoding.
//
// Used for DDS files when the GPU cannot take S3TC. Pure function over
// caller-owned memory; output pixels are red, green, blue, alpha bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lark {

enum class S3tcVariant {
    DXT1,  // 8-byte colour blocks
    DXT3,  // explicit 4-bit alpha, then colour: 16-byte blocks
    DXT5,  // interpolated alpha, then colour: 16-byte blocks
};

// Decodes a width x height image from `inLength` bytes of 4 x 4 blocks,
// ((width + 3) / 4) x ((height + 3) / 4) of them a row at a time, into
// width x height x 4 bytes at `out`. Every pixel is written: a block at the
// right or bottom edge gives the pixels inside the image. Returns false,
// logging and writing nothing, when the input is shorter than the blocks.
bool s3tcDecode(const unsigned char* in, size_t inLength, unsigned char* out, uint32_t width, uint32_t height,
                S3tcVariant variant);

}  // namespace lark
