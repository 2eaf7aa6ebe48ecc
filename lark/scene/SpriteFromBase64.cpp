/*
 * Turns Base64 text into a sprite by way of an image and a texture. Both entry points share the
 * decoding step and then differ in who keeps the texture: the cache under a key, or the sprite
 * alone. Each function drops its own creation reference as soon as the next object has been
 * offered the image or texture, on failure paths too.
 */
#include "lark/scene/SpriteFromBase64.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "lark/base/Base64.h"
#include "lark/base/Log.h"
#include "lark/platform/Image.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/TextureCache.h"

namespace lark {
namespace utils {

namespace {

// The decoded image (the caller releases it), or null with a log line.
Image* decodeImage(const char* base64String) {
    if (base64String == nullptr) {
        log("createSpriteFromBase64: no text");
        return nullptr;
    }
    unsigned char* bytes = nullptr;
    const std::size_t length =
        base64Decode(reinterpret_cast<const unsigned char*>(base64String), std::strlen(base64String), &bytes);
    auto* image = new (std::nothrow) Image();
    // Evaluated left to right, so the image is touched when there are decoded bytes and the
    // allocation succeeded.
    const bool decoded = length > 0 && image != nullptr && image->initWithImageData(bytes, length);
    // Freed before the result is examined, which covers success and failure alike; freeing a null
    // pointer does nothing.
    std::free(bytes);
    if (!decoded) {
        log("createSpriteFromBase64: the text is not an image");
        if (image != nullptr) {
            image->release();
        }
        return nullptr;
    }
    return image;
}

}  // namespace

Sprite* createSpriteFromBase64Cached(const char* base64String, const char* key) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // A std::string cannot be built from a null pointer, so a null key is replaced first.
    const std::string cacheKey = key != nullptr ? key : "";
    if (cache == nullptr) {
        return nullptr;
    }
    // On a hit the text is not looked at, so different text under a used key still yields the
    // earlier texture.
    Texture2D* texture = cache->getTextureForKey(cacheKey);
    if (texture == nullptr) {
        Image* image = decodeImage(base64String);
        if (image == nullptr) {
            return nullptr;
        }
        texture = cache->addImage(image, cacheKey);
        image->release();
    }
    return texture != nullptr ? Sprite::createWithTexture(texture) : nullptr;
}

Sprite* createSpriteFromBase64(const char* base64String) {
    Image* image = decodeImage(base64String);
    if (image == nullptr) {
        return nullptr;
    }
    auto* texture = new (std::nothrow) Texture2D();
    const bool made = texture != nullptr && texture->initWithImage(image);
    image->release();
    if (!made) {
        if (texture != nullptr) {
            texture->release();
        }
        return nullptr;
    }
    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture);
    // Must follow the sprite's creation, since this drops the reference that kept the texture
    // alive until then.
    texture->release();
    return sprite;
}

}  // namespace utils
}  // namespace lark
