// The envelope of ".jsc" files: magic "LKJSC\0\2\0", the size of the engine
// build's name and the name (the build that wrote the file), the payload's
// size and its 64-bit FNV-1a hash (numbers little-endian, 64 bits), then the
// payload (the engine's encoded stencil).
//
// A compiled script is code, trusted as the source it was made from: the
// engine's decoder trusts its input. The envelope only keeps what cannot be
// such code away from the decoder: a file written by another build (whose
// stencil format may differ), a truncated file, a file damaged by accident.
// Its hash is no protection against a deliberate change (anyone can compute
// it again): compiled scripts reach a game from its own package or through
// an updater that checks them against its manifest's digests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The longest build name an envelope may carry.
constexpr std::size_t kJscMaxBuildIdSize = 256;

// The file image of a payload written by the build named `buildId`.
std::vector<uint8_t> jsb_wrap_jsc_payload(const uint8_t* payload, std::size_t size,
                                          const std::string& buildId);

// Finds the payload of a file image; false with a reason when the image is
// not a whole, undamaged ".jsc" file written by the build named `buildId`.
// The build is checked before anything else is read.
bool jsb_unwrap_jsc_payload(const uint8_t* bytes, std::size_t size, const std::string& buildId,
                            const uint8_t** payload, std::size_t* payloadSize, std::string& reason);
