// PVRTC (PowerVR texture compression, version 1) software decoding.
//
// Used for PVR files when the GPU cannot take PVRTC. Pure function over
// caller-owned memory; the texture wraps at its edges as the hardware does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lark {

// Decodes a power-of-two width x height PVRTC texture (2 or 4 bits per
// pixel) from `inLength` bytes of 64-bit words into width x height RGBA
// pixels at `out` (4 bytes each; the caller provides them). The words cover
// at least 8 x 8 pixels (16 x 8 in 2-bit mode): a smaller texture gets the
// top-left pixels of that decoded size. Returns false,
// logging why and writing nothing, when a size is 0 or not a power of two
// or the input is shorter than the texture's words.
bool pvrtcDecompress(const unsigned char* in, size_t inLength, uint32_t width, uint32_t height,
                     unsigned char* out, bool do2bitMode);

}  // namespace lark
