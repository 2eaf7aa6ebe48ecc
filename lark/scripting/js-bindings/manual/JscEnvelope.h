// The envelope of ".jsc" files: magic "LKJSC\0\1\0", the payload's size and
// its 64-bit FNV-1a hash (both little-endian), then the payload (the
// engine's encoded stencil). It catches truncated and damaged files before
// the engine's decoder, which trusts its input, ever sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t kJscHeaderSize = 24;

// The file image of a payload.
std::vector<uint8_t> jsb_wrap_jsc_payload(const uint8_t* payload, std::size_t size);

// Finds the payload of a file image; false with a reason when the image is
// not a whole, undamaged ".jsc" file.
bool jsb_unwrap_jsc_payload(const uint8_t* bytes, std::size_t size, const uint8_t** payload,
                            std::size_t* payloadSize, std::string& reason);
