// Sprites made from Base64 text of an image file (PNG, JPEG and the other
// formats images decode from).
#pragma once

#include <string>

namespace lark {

class Sprite;

namespace utils {

// The texture is kept in the texture cache under `key`: the text is
// decoded only when no texture is cached under it yet. Autoreleased; null
// when the text does not decode to an image.
Sprite* createSpriteFromBase64Cached(const char* base64String, const char* key);

// A sprite holding the only reference to its texture (alias filtering),
// which the cache does not keep. Autoreleased; null when the text does not
// decode to an image.
Sprite* createSpriteFromBase64(const char* base64String);

}  // namespace utils
}  // namespace lark
