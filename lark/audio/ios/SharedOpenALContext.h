// The one OpenAL device and context that both audio engines play in.
//
// The current OpenAL context is process-wide, and OpenAL sends every call to
// it: with a context each, the engine that made its own current last would
// receive the other's calls too. So each engine holds this shared context
// while it lives instead: the first holder opens the device through the
// installed SoundOutput and creates the context with the attributes it asks
// for, later holders join it, and the last release destroys the context and
// closes the device.
//
// Any thread; acquiring and releasing are serialised.
#pragma once

#include <AL/alc.h>

#include <optional>

namespace lark {

class SharedOpenALContext {
public:
    enum class Result { READY, NO_DEVICE, NO_CONTEXT };

    // READY takes one hold and makes the context current. Without a device,
    // or when the device refuses a context (its error in *contextError), no
    // hold is taken and nothing stays open. The mixer rate only counts for
    // the holder that opens the device.
    static Result acquire(std::optional<int> mixerRate, ALCenum* contextError = nullptr);
    // Gives one hold back; the last closes everything.
    static void release();

    // Null while nobody holds it.
    static ALCcontext* context();
    static ALCdevice* device();
    static int holders();

    // Makes the shared context current for a scope (an interruption may have
    // made none current) and puts back whatever was current before.
    class CurrentScope {
    public:
        CurrentScope();
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        ALCcontext* _previous;
    };
};

}  // namespace lark
