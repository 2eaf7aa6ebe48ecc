#include "lark/audio/ios/standin/AudioBackEndChoice.h"

#include <AL/alc.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace lark {
namespace standin {

namespace {

constexpr const char* kDriversVariable = "ALSOFT_DRIVERS";

// In the child: quiet (the back ends report failed opens on stderr), one
// open, and the answer as the exit status. No destructors or exit handlers
// of the parent's state run here.
[[noreturn]] void answerInChild() {
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDERR_FILENO);
        dup2(quiet, STDOUT_FILENO);
    }
    ALCdevice* device = alcOpenDevice(nullptr);
    const bool opened = device != nullptr;
    if (opened) alcCloseDevice(device);
    _exit(opened ? 0 : 1);
}

// The child asking; -1 when it could not be started.
pid_t startProbeChild() {
    const pid_t child = fork();
    if (child == 0) answerInChild();
    return child;
}

// The child's answer, or false when it fails or is still silent at the
// deadline (then it is killed). The child is reaped either way.
bool awaitProbeChild(pid_t child, std::chrono::steady_clock::time_point deadline) {
    if (child < 0) return false;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Sets ALSOFT_DRIVERS to the null back end when the default device does not
// open.
AudioBackEnd chooseFromAnswer(bool defaultDeviceOpens) {
    if (defaultDeviceOpens) return AudioBackEnd::DEFAULT_DEVICE;
    setenv(kDriversVariable, "null", 1);
    return AudioBackEnd::NULL_DEVICE;
}

bool callerChoseBackEnds() {
    const char* drivers = std::getenv(kDriversVariable);
    return drivers != nullptr && *drivers != '\0';
}

}  // namespace

bool defaultAudioDeviceOpens(std::chrono::milliseconds timeout) {
    const pid_t child = startProbeChild();
    return awaitProbeChild(child, std::chrono::steady_clock::now() + timeout);
}

AudioBackEnd chooseAudioBackEnd(const std::function<bool()>& defaultDeviceOpens) {
    if (callerChoseBackEnds()) return AudioBackEnd::CALLER_CHOICE;
    return chooseFromAnswer(defaultDeviceOpens());
}

AudioBackEndProbe AudioBackEndProbe::start() {
    AudioBackEndProbe probe;
    probe._started = std::chrono::steady_clock::now();
    probe._callerChoice = callerChoseBackEnds();
    if (!probe._callerChoice) probe._child = startProbeChild();
    return probe;
}

AudioBackEnd AudioBackEndProbe::finish(std::chrono::milliseconds timeout) {
    if (_callerChoice) return AudioBackEnd::CALLER_CHOICE;
    const pid_t child = _child;
    _child = -1;
    return chooseFromAnswer(awaitProbeChild(child, _started + timeout));
}

AudioBackEndProbe::AudioBackEndProbe(AudioBackEndProbe&& other) noexcept
    : _child(other._child), _callerChoice(other._callerChoice), _started(other._started) {
    other._child = -1;
}

AudioBackEndProbe::~AudioBackEndProbe() {
    if (_child >= 0) {
        kill(_child, SIGKILL);
        int status = 0;
        waitpid(_child, &status, 0);
    }
}

const char* describeAudioBackEnd(AudioBackEnd backEnd) {
    switch (backEnd) {
        case AudioBackEnd::CALLER_CHOICE:
            return "the back ends ALSOFT_DRIVERS names";
        case AudioBackEnd::DEFAULT_DEVICE:
            return "the default device";
        case AudioBackEnd::NULL_DEVICE:
            return "OpenAL Soft's null output (no audio device)";
    }
    return "";
}

}  // namespace standin
}  // namespace lark
