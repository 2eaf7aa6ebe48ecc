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

std::atomic<TextureMemory::PressureRelief> s_relief{nullptr};
// A relief at work on this thread asks for none again.
thread_local bool t_relieving = false;

bool overAllTextures(uint64_t bytes, uint64_t held) {
    const uint64_t limit = s_limit.load();
    return held > limit || bytes > limit - held;
}

// Asks the relief, when there is one, to give memory back; true when it did.
bool relieved() {
    TextureMemory::PressureRelief relief = s_relief.load();
    if (relief == nullptr || t_relieving) {
        return false;
    }
    t_relieving = true;
    const bool gaveBack = relief();
    t_relieving = false;
    return gaveBack;
}

// Logs why `bytes` for `what` are refused; false when they are not. `held`
// is what counts against the limit of all textures; `credit` is taken off
// what is held again after a relief.
bool refusedOverLimits(uint64_t bytes, uint64_t held, const std::string& what, uint64_t credit = 0) {
    const uint64_t imageLimit = s_imageLimit.load();
    if (bytes > imageLimit) {
        log("Texture memory: %s needs %llu bytes, more than one image may take (%llu, the setting "
            "lark.texture.image_limit_mb); refused",
            what.c_str(), ull(bytes), ull(imageLimit));
        return true;
    }
    if (!overAllTextures(bytes, held)) {
        return false;
    }
    if (relieved()) {
        const uint64_t now = s_held.load();
        held = now > credit ? now - credit : 0;
        if (!overAllTextures(bytes, held)) {
            return false;
        }
    }
    log("Texture memory: %s needs %llu bytes, and the textures already hold %llu of the %llu they may "
        "(the setting lark.texture.memory_limit_mb); refused",
        what.c_str(), ull(bytes), ull(held), ull(s_limit.load()));
    return true;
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
    return reserve(bytes, what, 0);
}

bool TextureMemory::reserve(uint64_t bytes, const std::string& what, uint64_t credit) {
    uint64_t held = s_held.load();
    do {
        // A relief that gave memory back changed what is held: the exchange
        // then fails and the bytes are checked against what is held now.
        if (refusedOverLimits(bytes, held > credit ? held - credit : 0, what, credit)) {
            return false;
        }
    } while (!s_held.compare_exchange_weak(held, held + bytes));
    return true;
}

void TextureMemory::setPressureRelief(PressureRelief relief) {
    s_relief.store(relief);
}

void TextureMemory::release(uint64_t bytes) {
    uint64_t held = s_held.load();
    while (!s_held.compare_exchange_weak(held, held > bytes ? held - bytes : 0)) {
    }
}

}  // namespace lark
