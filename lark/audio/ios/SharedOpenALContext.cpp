/*
 * Counts the holders of one process-wide OpenAL device and context, opening both for the first and
 * closing both after the last. The count and the two pointers live in one static state behind a
 * mutex, and the accessors read them under the same lock. That mutex is not recursive, so acquire
 * and release use the state directly rather than through the accessors.
 */
#include "lark/audio/ios/SharedOpenALContext.h"

#include <memory>
#include <mutex>
#include <vector>

#include "lark/audio/ios/standin/SoundOutput.h"

namespace lark {
namespace {

struct ContextState {
    std::mutex lock;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int holders = 0;
};

ContextState& contextState() {
    static ContextState state;
    return state;
}

}  // namespace

SharedOpenALContext::Result SharedOpenALContext::acquire(std::optional<int> mixerRate,
                                                         ALCenum* contextError) {
    ContextState& state = contextState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.holders == 0) {
        const std::shared_ptr<standin::SoundOutput> output = standin::SoundOutput::current();
        ALCdevice* device = output->openDevice();
        if (device == nullptr) return Result::NO_DEVICE;
        const std::vector<ALCint> attributes = output->contextAttributes(mixerRate);
        ALCcontext* context = alcCreateContext(device, attributes.data());
        if (context == nullptr) {
            // The error is read from the device, so this has to come before closing it.
            if (contextError != nullptr) *contextError = alcGetError(device);
            alcCloseDevice(device);
            return Result::NO_CONTEXT;
        }
        // Stored only once both exist, so a failed attempt leaves null pointers and a count of 0,
        // and the next acquire tries afresh.
        state.device = device;
        state.context = context;
    }
    ++state.holders;
    // Done for joining holders too, since the context may have stopped being current since it was
    // created.
    alcMakeContextCurrent(state.context);
    return Result::READY;
}

void SharedOpenALContext::release() {
    ContextState& state = contextState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.holders == 0) return;
    if (--state.holders > 0) return;
    // A context should not be destroyed while current, and a device cannot be closed while it
    // still has contexts, which fixes the order of these steps.
    if (alcGetCurrentContext() == state.context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(state.context);
    alcCloseDevice(state.device);
    state.context = nullptr;
    state.device = nullptr;
}

ALCcontext* SharedOpenALContext::context() {
    ContextState& state = contextState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.context;
}

ALCdevice* SharedOpenALContext::device() {
    ContextState& state = contextState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.device;
}

int SharedOpenALContext::holders() {
    ContextState& state = contextState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.holders;
}

SharedOpenALContext::CurrentScope::CurrentScope() : _previous(alcGetCurrentContext()) {
    ALCcontext* context = SharedOpenALContext::context();
    // With no shared context the current one is left alone, and the destructor then finds nothing
    // to put back.
    if (context != nullptr && context != _previous) alcMakeContextCurrent(context);
}

SharedOpenALContext::CurrentScope::~CurrentScope() {
    if (alcGetCurrentContext() != _previous) alcMakeContextCurrent(_previous);
}

}  // namespace lark
