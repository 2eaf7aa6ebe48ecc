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

}  // namespace

bool defaultAudioDeviceOpens(std::chrono::milliseconds timeout) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) answerInChild();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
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

AudioBackEnd chooseAudioBackEnd(const std::function<bool()>& defaultDeviceOpens) {
    const char* drivers = std::getenv(kDriversVariable);
    if (drivers != nullptr && *drivers != '\0') return AudioBackEnd::CALLER_CHOICE;
    if (defaultDeviceOpens()) return AudioBackEnd::DEFAULT_DEVICE;
    setenv(kDriversVariable, "null", 1);
    return AudioBackEnd::NULL_DEVICE;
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
