// Which OpenAL device the audio engine plays through: the default device
// unless the program (or a test) chose another one at start-up, such as a
// loopback device whose mix is read back.
#pragma once

#include <AL/alc.h>

#include <functional>
#include <vector>

namespace lark {
namespace experimental {
namespace standin {

struct OpenALOutput {
    // Opens the device; null when there is none.
    std::function<ALCdevice*()> openDevice;
    // Context attributes, zero-terminated; empty for none.
    std::vector<ALCint> contextAttributes;
};

// The default device with no attributes.
OpenALOutput defaultOpenALOutput();
// Takes effect at the engine's next initialisation; main thread.
void setOpenALOutput(OpenALOutput output);
const OpenALOutput& currentOpenALOutput();

}  // namespace standin
}  // namespace experimental
}  // namespace lark
