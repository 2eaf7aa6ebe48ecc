// Which OpenAL Soft back end a program plays through on this machine: the
// default device when one opens, else OpenAL Soft's null back end, which
// mixes into nothing, so audio code runs the same on a machine without sound.
//
// OpenAL Soft reads its back-end list (ALSOFT_DRIVERS) once, at the first
// OpenAL call, and opening the default device does not fall back to the null
// back end when no real output opens. So the choice is made before any
// OpenAL call in the process: whether the default device opens is asked in
// a short-lived child process, and only when it does not (and the caller has
// not chosen back ends already) is ALSOFT_DRIVERS set to "null".
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace lark {
namespace standin {

enum class AudioBackEnd {
    CALLER_CHOICE,   // ALSOFT_DRIVERS was set already and is left alone
    DEFAULT_DEVICE,  // the default device opens
    NULL_DEVICE,     // it does not: ALSOFT_DRIVERS is now "null"
};

// Whether OpenAL's default device opens, asked of a child process (so this
// process's OpenAL stays uninitialised); false when the child fails, or
// does not answer within `timeout` and is killed. Call it while the process
// has one thread.
bool defaultAudioDeviceOpens(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// Makes the choice; call before the first OpenAL call of the process.
AudioBackEnd chooseAudioBackEnd(const std::function<bool()>& defaultDeviceOpens = [] {
    return defaultAudioDeviceOpens();
});

// The same choice with the question asked early and answered late: start()
// forks the child at once (call it while the process has one thread) and
// the caller goes on starting its window and GL while the child opens the
// device; finish() waits for the answer (at most `timeout` from the start)
// and makes the choice. Call finish() before the first OpenAL call; a probe
// never finished has its child killed and reaped when it goes.
class AudioBackEndProbe {
public:
    static AudioBackEndProbe start();
    AudioBackEnd finish(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    AudioBackEndProbe(AudioBackEndProbe&& other) noexcept;
    AudioBackEndProbe& operator=(AudioBackEndProbe&&) = delete;
    AudioBackEndProbe(const AudioBackEndProbe&) = delete;
    ~AudioBackEndProbe();

private:
    AudioBackEndProbe() = default;

    pid_t _child = -1;  // -1: no child (the caller chose, or fork failed)
    bool _callerChoice = false;
    std::chrono::steady_clock::time_point _started;
};

// A few words for a log line.
const char* describeAudioBackEnd(AudioBackEnd backEnd);

}  // namespace standin
}  // namespace lark
