// The audio engines' output for tests: OpenAL Soft's loopback device,
// stereo 32-bit float at 44,100 Hz without HRTF, whose mix the test renders
// on demand (no clock: time moves by the frames rendered).
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "lark/audio/ios/standin/SoundOutput.h"

namespace lark {
namespace test {

constexpr int kMixRate = 44100;

struct SoundStereoMix {
    std::vector<float> left;
    std::vector<float> right;
};

class SoundLoopbackOutput : public standin::SoundOutput {
public:
    ALCdevice* openDevice() override {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        device = open != nullptr ? open(nullptr) : nullptr;
        return device;
    }
    std::vector<ALCint> contextAttributes(std::optional<int>) override {
        return {ALC_FORMAT_CHANNELS_SOFT,
                ALC_STEREO_SOFT,
                ALC_FORMAT_TYPE_SOFT,
                ALC_FLOAT_SOFT,
                ALC_FREQUENCY,
                kMixRate,
                ALC_HRTF_SOFT,
                ALC_FALSE,
                0};
    }

    // Renders the next `frames` of the mix into `interleaved` (two floats
    // a frame); false, leaving it as it was, without a loopback device.
    bool renderInterleaved(float* interleaved, int frames) {
        auto renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device, "alcRenderSamplesSOFT"));
        if (device == nullptr || renderSamples == nullptr) {
            return false;
        }
        renderSamples(device, interleaved, frames);
        return true;
    }

    // The next `frames` of the mix.
    SoundStereoMix render(int frames) {
        std::vector<float> interleaved(static_cast<size_t>(frames) * 2, 0.0f);
        if (!renderInterleaved(interleaved.data(), frames)) {
            ADD_FAILURE() << "no loopback device to render";
        }
        SoundStereoMix mix;
        for (int i = 0; i < frames; ++i) {
            mix.left.push_back(interleaved[2 * i]);
            mix.right.push_back(interleaved[2 * i + 1]);
        }
        return mix;
    }
    SoundStereoMix renderSeconds(double seconds) { return render(static_cast<int>(seconds * kMixRate)); }

    ALCdevice* device = nullptr;
};

// Installs a loopback output for the test's life.
class ScopedSoundLoopback {
public:
    ScopedSoundLoopback() : output(std::make_shared<SoundLoopbackOutput>()) {
        standin::SoundOutput::setCurrent(output);
    }
    ~ScopedSoundLoopback() { standin::SoundOutput::setCurrent(nullptr); }
    ScopedSoundLoopback(const ScopedSoundLoopback&) = delete;
    ScopedSoundLoopback& operator=(const ScopedSoundLoopback&) = delete;

    SoundLoopbackOutput* operator->() const { return output.get(); }

    std::shared_ptr<SoundLoopbackOutput> output;
};

}  // namespace test
}  // namespace lark
