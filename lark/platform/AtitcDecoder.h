// ATITC (ATC RGB, explicit alpha, interpolated alpha) software decoding.
//
// Used for KTX files when the GPU cannot take ATITC. Pure function over
// caller-owned memory. Output pixels are 4 bytes with alpha last; byte 0
// takes the colour's low 5-bit field and byte 2 its high one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lark {

enum class AtitcVariant {
    ATC_RGB,                 // 8-byte colour blocks
    ATC_EXPLICIT_ALPHA,      // explicit 4-bit alpha, then colour: 16-byte blocks
    ATC_INTERPOLATED_ALPHA,  // interpolated alpha, then colour: 16-byte blocks
};

// Same walk and contract as s3tcDecode.
bool atitcDecode(const unsigned char* in, size_t inLength, unsigned char* out, uint32_t width,
                 uint32_t height, AtitcVariant variant);

}  // namespace lark
