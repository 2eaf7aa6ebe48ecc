/*
 * Fetches the settings for protected images and removes signature and mask from a copy of the
 * bytes, leaving the input unchanged.
 */
#include "lark/platform/ProtectedImage.h"

#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/platform/FileUtils.h"

namespace lark {

ProtectedImage::Keys ProtectedImage::currentKeys() {
    Keys keys;
    FileUtils* files = FileUtils::getInstance();
    if (files != nullptr) {
        keys.signature = files->getPreKey();
        keys.key = files->getEncryKey();
    }
    return keys;
}

unsigned char* ProtectedImage::unmask(const unsigned char* data, size_t length, const Keys& keys,
                                      size_t* outLength) {
    *outLength = 0;
    const size_t skip = keys.signature.size();
    // Data no longer than the signature gives null without a log line, and the size below is
    // therefore at least 1.
    if (data == nullptr || length <= skip) {
        return nullptr;
    }
    const size_t size = length - skip;
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (out == nullptr) {
        log("Image: no memory for %zu bytes of a protected image", size);
        return nullptr;
    }
    std::memcpy(out, data + skip, size);
    const auto* key = reinterpret_cast<const unsigned char*>(keys.key.c_str());
    const size_t keyLength = std::strlen(keys.key.c_str());
    if (keyLength > 0) {
        // k wraps by comparison instead of a division per byte: a key of 3 bytes is used as 0, 1,
        // 2, 0, 1 and so on.
        for (size_t i = 0, k = 0; i < size; ++i) {
            out[i] ^= key[k];
            if (++k == keyLength) {
                k = 0;
            }
        }
    }
    *outLength = size;
    return out;
}

}  // namespace lark
