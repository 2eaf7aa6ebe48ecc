// The texture particle editors embed in a particle file: Base64 text of a
// gzip- or zlib-compressed image file. The bytes are untrusted; every
// failure is reported with a log line and gives null. Like any other
// compressed body, the image is worth at most what its text's bytes can
// inflate to (kMostInflatedPerByte each): the image file, any wrapper
// inside it and its pixels each stay within that.
#pragma once

#include <cstdint>
#include <string>

namespace lark {

class Image;

namespace particleTexture {

// The most a byte of a deflate stream inflates to (two bits for a 258-byte
// match).
constexpr uint64_t kMostInflatedPerByte = 1032;

// The decoded image (the caller releases it), or null when the text does not
// decode as Base64, the bytes do not inflate, or they are not an image file.
Image* decodeEmbeddedImage(const std::string& base64Text);

}  // namespace particleTexture
}  // namespace lark
