#include "lark/platform/TextureMemory.h"

#include <atomic>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

namespace lark {
namespace {

std::atomic<uint64_t> s_limit{TextureMemory::kDefaultLimit};
std::atomic<uint64_t> s_imageLimit{TextureMemory::kDefaultImageLimit};
std::atomic<uint64_t> s_held{0};

unsigned long long ull(uint64_t value) {
    return static_cast<unsigned long long>(value);
}

// Logs why `bytes` for `what` are refused; false when they are not.
bool refusedOverLimits(uint64_t bytes, uint64_t held, const std::string& what) {
    const uint64_t imageLimit = s_imageLimit.load();
    if (bytes > imageLimit) {
        log("Texture memory: %s needs %llu bytes, more than one image may take (%llu, the setting "
            "lark.texture.image_limit_mb); refused",
            what.c_str(), ull(bytes), ull(imageLimit));
        return true;
    }
    const uint64_t limit = s_limit.load();
    if (held > limit || bytes > limit - held) {
        log("Texture memory: %s needs %llu bytes, and the textures already hold %llu of the %llu they may "
            "(the setting lark.texture.memory_limit_mb); refused",
            what.c_str(), ull(bytes), ull(held), ull(limit));
        return true;
    }
    return false;
}

}  // namespace

void TextureMemory::setLimit(uint64_t bytes) {
    s_limit.store(bytes);
}

uint64_t TextureMemory::getLimit() {
    return s_limit.load();
}

void TextureMemory::setImageLimit(uint64_t bytes) {
    s_imageLimit.store(bytes);
}

uint64_t TextureMemory::getImageLimit() {
    return s_imageLimit.load();
}

uint64_t TextureMemory::getHeldBytes() {
    return s_held.load();
}

bool TextureMemory::admits(uint64_t bytes, const std::string& what) {
    return !refusedOverLimits(bytes, s_held.load(), what);
}

bool TextureMemory::admitsImage(uint64_t bytes, const std::string& source, const char* codec) {
    return admits(bytes, std::string("the ") + codec + " image " +
                             (source.empty() ? std::string("in memory") : "'" + printableName(source) + "'"));
}

bool TextureMemory::reserve(uint64_t bytes, const std::string& what) {
    uint64_t held = s_held.load();
    do {
        if (refusedOverLimits(bytes, held, what)) {
            return false;
        }
    } while (!s_held.compare_exchange_weak(held, held + bytes));
    return true;
}

void TextureMemory::release(uint64_t bytes) {
    uint64_t held = s_held.load();
    while (!s_held.compare_exchange_weak(held, held > bytes ? held - bytes : 0)) {
    }
}

}  // namespace lark
