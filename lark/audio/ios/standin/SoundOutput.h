// Where both audio engines' mix goes: the device they open and the
// attributes of the context they make there.
//
// The default opens the system's default OpenAL device and asks for the
// mixer rate, when the engine has one, as the context frequency; without
// one the device keeps its own. Tests install an output on OpenAL Soft's
// loopback device to render the mix themselves. Chosen before an engine
// starts (it takes effect at the next initialisation); any thread may ask
// for the current one.
#pragma once

#include <AL/alc.h>

#include <memory>
#include <optional>
#include <vector>

namespace lark {
namespace standin {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // Null when there is no device.
    virtual ALCdevice* openDevice() = 0;
    // Zero-terminated attribute list; no mixer rate leaves the device's.
    virtual std::vector<ALCint> contextAttributes(std::optional<int> mixerRate) = 0;

    static std::shared_ptr<SoundOutput> current();
    // Null restores the default device.
    static void setCurrent(std::shared_ptr<SoundOutput> output);
};

}  // namespace standin
}  // namespace lark
