#include "lark/scene/ParticleTextureData.h"

#include <sys/types.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "lark/core/Base64.h"
#include "lark/core/Log.h"
#include "lark/core/ZipUtils.h"
#include "lark/platform/Image.h"

namespace lark {
namespace particleTexture {

namespace {

struct FreeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};
using MallocBytes = std::unique_ptr<unsigned char, FreeBytes>;

}  // namespace

Image* decodeEmbeddedImage(const std::string& base64Text) {
    unsigned char* decoded = nullptr;
    const std::size_t decodedLength =
        base64Decode(reinterpret_cast<const unsigned char*>(base64Text.data()), base64Text.size(), &decoded);
    MallocBytes compressed(decoded);
    if (decodedLength == 0 || decoded == nullptr) {
        log("ParticleSystem: the embedded texture is not Base64 text");
        return nullptr;
    }
    unsigned char* inflated = nullptr;
    const std::size_t inflatedLength = ZipUtils::inflateMemory(decoded, decodedLength, &inflated);
    MallocBytes imageFile(inflated);
    if (inflatedLength == 0 || inflated == nullptr) {
        log("ParticleSystem: the embedded texture does not inflate");
        return nullptr;
    }
    auto* image = new (std::nothrow) Image();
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
