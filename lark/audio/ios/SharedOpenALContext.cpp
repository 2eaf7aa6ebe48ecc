#include "lark/audio/ios/SharedOpenALContext.h"

#include <memory>
#include <mutex>
#include <vector>

#include "lark/audio/ios/standin/SoundOutput.h"

namespace lark {
namespace {

struct SharedState {
    std::mutex lock;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int holders = 0;
};

SharedState& shared() {
    static SharedState state;
    return state;
}

}  // namespace

SharedOpenALContext::Result SharedOpenALContext::acquire(std::optional<int> mixerRate,
                                                         ALCenum* contextError) {
    SharedState& state = shared();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.holders == 0) {
        const std::shared_ptr<standin::SoundOutput> output = standin::SoundOutput::current();
        ALCdevice* device = output->openDevice();
        if (device == nullptr) return Result::NO_DEVICE;
        const std::vector<ALCint> attributes = output->contextAttributes(mixerRate);
        ALCcontext* context = alcCreateContext(device, attributes.data());
        if (context == nullptr) {
            if (contextError != nullptr) *contextError = alcGetError(device);
            alcCloseDevice(device);
            return Result::NO_CONTEXT;
        }
        state.device = device;
        state.context = context;
    }
    ++state.holders;
    alcMakeContextCurrent(state.context);
    return Result::READY;
}

void SharedOpenALContext::release() {
    SharedState& state = shared();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.holders == 0) return;
    if (--state.holders > 0) return;
    if (alcGetCurrentContext() == state.context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(state.context);
    alcCloseDevice(state.device);
    state.context = nullptr;
    state.device = nullptr;
}

ALCcontext* SharedOpenALContext::context() {
    SharedState& state = shared();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.context;
}

ALCdevice* SharedOpenALContext::device() {
    SharedState& state = shared();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.device;
}

int SharedOpenALContext::holders() {
    SharedState& state = shared();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.holders;
}

SharedOpenALContext::CurrentScope::CurrentScope() : _previous(alcGetCurrentContext()) {
    ALCcontext* context = SharedOpenALContext::context();
    if (context != nullptr && context != _previous) alcMakeContextCurrent(context);
}

SharedOpenALContext::CurrentScope::~CurrentScope() {
    if (alcGetCurrentContext() != _previous) alcMakeContextCurrent(_previous);
}

}  // namespace lark
