/*
 * Keeps a running total of the bytes decoded sounds hold and refuses sounds that would pass either
 * of two limits. One judgement serves both callers: admits only asks, while reserve also adds the
 * bytes to the total, and release takes them off again. The state is three atomics without a lock,
 * so a change to the total is retried until no other thread has come between.
 */
#include "lark/audio/ios/SoundMemory.h"

#include <atomic>

#include "lark/base/Configuration.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

namespace lark {
namespace {

std::atomic<uint64_t> s_limit{SoundMemory::kDefaultLimit};
std::atomic<uint64_t> s_soundLimit{SoundMemory::kDefaultSoundLimit};
std::atomic<uint64_t> s_held{0};

unsigned long long ull(uint64_t value) {
    return static_cast<unsigned long long>(value);
}

// A size in megabytes; the default (in bytes) for a setting that is not a
// positive number of them.
uint64_t megabytesSetting(const char* key, uint64_t defaultBytes) {
    const double megabytes = Configuration::getInstance()->getValue(key, Value()).asDouble();
    // Also catches a value that is not a number. The upper bound keeps the product within 64 bits;
    // 0.5 gives 524288 bytes.
    if (!(megabytes > 0.0) || megabytes > 1.0e9) {
        return defaultBytes;
    }
    return static_cast<uint64_t>(megabytes * 1024.0 * 1024.0);
}

// Logs why `bytes` for the sound of `path` are refused; false when they are
// not.
bool refusedOverLimits(uint64_t bytes, uint64_t held, const std::string& path) {
    const uint64_t soundLimit = s_soundLimit.load();
    if (bytes > soundLimit) {
        log("Sound memory: the sound '%s' decodes to %llu bytes, more than one sound may take (%llu, the "
            "setting "
            "lark.audio.sound_limit_mb); refused",
            printableName(path).c_str(), ull(bytes), ull(soundLimit));
        return true;
    }
    const uint64_t limit = s_limit.load();
    // The first test keeps the unsigned subtraction from wrapping when the limit was lowered below
    // what is held. With 120 MB held of 128, exactly 8 MB still passes.
    if (held > limit || bytes > limit - held) {
        log("Sound memory: the sound '%s' decodes to %llu bytes, and the sounds already hold %llu of the "
            "%llu "
            "they may (the setting lark.audio.memory_limit_mb); refused",
            printableName(path).c_str(), ull(bytes), ull(held), ull(limit));
        return true;
    }
    return false;
}

}  // namespace

void SoundMemory::setLimit(uint64_t bytes) {
    s_limit.store(bytes);
}

uint64_t SoundMemory::getLimit() {
    return s_limit.load();
}

void SoundMemory::setSoundLimit(uint64_t bytes) {
    s_soundLimit.store(bytes);
}

uint64_t SoundMemory::getSoundLimit() {
    return s_soundLimit.load();
}

uint64_t SoundMemory::getHeldBytes() {
    return s_held.load();
}

void SoundMemory::applySettings() {
    setLimit(megabytesSetting("lark.audio.memory_limit_mb", kDefaultLimit));
    setSoundLimit(megabytesSetting("lark.audio.sound_limit_mb", kDefaultSoundLimit));
}

bool SoundMemory::admits(uint64_t bytes, const std::string& path) {
    return !refusedOverLimits(bytes, s_held.load(), path);
}

bool SoundMemory::reserve(uint64_t bytes, const std::string& path) {
    uint64_t held = s_held.load();
    do {
        if (refusedOverLimits(bytes, held, path)) {
            // A failed exchange loads the current total into `held`, so the limits are judged
            // afresh and two threads cannot both take the last room.
            return false;
        }
    } while (!s_held.compare_exchange_weak(held, held + bytes));
    return true;
}

void SoundMemory::release(uint64_t bytes) {
    uint64_t held = s_held.load();
    // Stops at 0, because an unsigned total that wrapped would refuse every later sound.
    while (!s_held.compare_exchange_weak(held, held > bytes ? held - bytes : 0)) {
    }
}

}  // namespace lark
