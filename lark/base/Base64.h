// Base64 (RFC 4648 standard alphabet) decoding of tile-map layers, embedded
// particle textures and console input.
#pragma once

#include <cstddef>

namespace lark {

// Decodes `inLength` bytes of base64 text. Bytes outside the alphabet (line
// breaks, spaces, NULs) are skipped; the first '=' ends the text; an
// unpadded incomplete last group is dropped. Returns the number of decoded
// bytes with a malloc'd buffer in `out` that the caller frees, or 0 with
// `out` null when the text is in error.
std::size_t base64Decode(const unsigned char* in, std::size_t inLength, unsigned char** out);

}  // namespace lark
