// The engine settings the fuzz targets decode under: protected-image keys
// that the seed script knows, and GPU support chosen by the input.
#pragma once

#include <cstdint>

#include "lark/platform/TextureSupport.h"

namespace lark {
namespace fuzz {

// The seed script masks its protected images with these.
constexpr const char* kFuzzSignature = "LarkFuzzSig";
constexpr const char* kFuzzKey = "fuzz-key";

// Makes the file utilities use the keys above (idempotent).
void useFuzzProtectionKeys();

// Bit 0 PVRTC, 1 ETC, 2 S3TC, 3 ATITC, 4 BGRA8888, 5 non-power-of-two.
TextureSupport textureSupportFrom(uint8_t flags);

}  // namespace fuzz
}  // namespace lark
