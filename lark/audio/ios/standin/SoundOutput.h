// Where the sound engine's mix goes: the device it opens and the attributes
// of the context it makes there.
//
// The default opens the system's default OpenAL device and asks for the
// mixer rate as the context frequency. Tests install an output on OpenAL
// Soft's loopback device to render the mix themselves. Chosen before the
// engine starts; any thread may ask for the current one.
#pragma once

#include <AL/alc.h>

#include <memory>
#include <vector>

namespace lark {
namespace standin {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // Null when there is no device.
    virtual ALCdevice* openDevice() = 0;
    // Zero-terminated attribute list.
    virtual std::vector<ALCint> contextAttributes(int mixerRate) = 0;

    static std::shared_ptr<SoundOutput> current();
    // Null restores the default device.
    static void setCurrent(std::shared_ptr<SoundOutput> output);
};

}  // namespace standin
}  // namespace lark
