#include "lark/scene/ParticleTextureData.h"

#include <sys/types.h>

#include <new>

#include "lark/base/Base64.h"
#include "lark/base/Log.h"
#include "lark/base/ZipUtils.h"
#include "lark/platform/ContainerBytes.h"
#include "lark/platform/Image.h"

namespace lark {
namespace particleTexture {

Image* decodeEmbeddedImage(const std::string& base64Text) {
    unsigned char* decoded = nullptr;
    const std::size_t decodedLength =
        base64Decode(reinterpret_cast<const unsigned char*>(base64Text.data()), base64Text.size(), &decoded);
    container::Block compressed(decoded);
    if (decodedLength == 0 || decoded == nullptr) {
        log("ParticleSystem: the embedded texture is not Base64 text");
        return nullptr;
    }
    // Like any other compressed body, the image is worth at most what its
    // own bytes inflate to: compressed once more inside, or a picture that
    // compresses better than deflate can, it is refused.
    const uint64_t worth = uint64_t(base64Text.size()) * kMostInflatedPerByte;
    unsigned char* inflated = nullptr;
    const std::size_t inflatedLength = ZipUtils::inflateMemoryWithHint(
        decoded, decodedLength, &inflated, ZipUtils::kDefaultInflateHint, static_cast<std::size_t>(worth));
    container::Block imageFile(inflated);
    if (inflatedLength == 0 || inflated == nullptr) {
        log("ParticleSystem: the embedded texture does not inflate");
        return nullptr;
    }
    auto* image = new (std::nothrow) Image();
    if (image != nullptr) {
        image->setDecodedLimit(worth);
    }
    if (image == nullptr || !image->initWithImageData(inflated, static_cast<ssize_t>(inflatedLength))) {
        log("ParticleSystem: the embedded texture is not an image the decoder knows");
        if (image != nullptr) {
            image->release();
        }
        return nullptr;
    }
    return image;
}

}  // namespace particleTexture
}  // namespace lark
