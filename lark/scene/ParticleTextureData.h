// The texture particle editors embed in a particle file: Base64 text of a
// gzip- or zlib-compressed image file. The bytes are untrusted; every
// failure is reported with a log line and gives null.
#pragma once

#include <string>

namespace lark {

class Image;

namespace particleTexture {

// The decoded image (the caller releases it), or null when the text does not
// decode as Base64, the bytes do not inflate, or they are not an image file.
Image* decodeEmbeddedImage(const std::string& base64Text);

}  // namespace particleTexture
}  // namespace lark
