/*
 * Keeps one process-wide sound output behind a mutex, with a default that opens the system's
 * default device. The slot fills on demand: setCurrent(nullptr) merely empties it, and the next
 * current() builds a new default.
 */
#include "lark/audio/ios/standin/SoundOutput.h"

#include <mutex>

namespace lark {
namespace standin {

namespace {

class DefaultSoundOutput : public SoundOutput {
public:
    ALCdevice* openDevice() override { return alcOpenDevice(nullptr); }
    std::vector<ALCint> contextAttributes(std::optional<int> mixerRate) override {
        if (!mixerRate) return {0};
        return {ALC_FREQUENCY, *mixerRate, 0};
    }
};

std::mutex& outputLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<SoundOutput>& installed() {
    static std::shared_ptr<SoundOutput> output;
    return output;
}

}  // namespace

std::shared_ptr<SoundOutput> SoundOutput::current() {
    std::lock_guard<std::mutex> guard(outputLock());
    if (!installed()) {
        installed() = std::make_shared<DefaultSoundOutput>();
    }
    // Returned by value, so the caller's copy keeps the output alive if another thread replaces
    // it.
    return installed();
}

void SoundOutput::setCurrent(std::shared_ptr<SoundOutput> output) {
    std::lock_guard<std::mutex> guard(outputLock());
    installed() = std::move(output);
}

}  // namespace standin
}  // namespace lark
