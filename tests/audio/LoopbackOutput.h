// The audio engine's output for tests: the loopback output installed for
// the object's life, rendered in slices that wait for the streaming sources,
// interleaved, so the mix can be read back and measured. Installing it makes
// the engine's next initialisation open it.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "tests/audio/SignalCheck.h"
#include "tests/audio/SoundLoopbackOutput.h"

namespace lark {
namespace test {

// Interleaved stereo frames.
struct StereoMix {
    std::vector<float> samples;
    size_t frames() const { return samples.size() / 2; }
    float at(size_t frame, int channel) const { return samples[frame * 2 + channel]; }
    // One channel's samples of frames [from, to).
    std::vector<float> channel(int which, size_t from, size_t to) const {
        std::vector<float> out;
        for (size_t i = from; i < to; ++i) out.push_back(at(i, which));
        return out;
    }
};

class LoopbackOutput {
public:
    static constexpr int kRate = kMixRate;

    LoopbackOutput() = default;
    LoopbackOutput(const LoopbackOutput&) = delete;
    LoopbackOutput& operator=(const LoopbackOutput&) = delete;

    bool available() const {
        return alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT") != nullptr &&
               alcGetProcAddress(nullptr, "alcRenderSamplesSOFT") != nullptr;
    }

    // Renders `seconds` of the mix in slices of 10 ms. Before each slice it
    // waits until the streaming sources have refilled what
    // they played, so a slow stream thread never starves the mix (up to
    // 500 ms, then the source counts as drained); between
    // slices it runs `betweenSlices` (a frame of the scheduler, say).
    StereoMix render(double seconds, const std::function<void()>& betweenSlices = nullptr) {
        StereoMix mix;
        const size_t total = static_cast<size_t>(std::lround(seconds * kRate));
        const size_t slice = kRate / 100;
        mix.samples.resize(total * 2);
        for (size_t done = 0; done < total;) {
            waitForStreams();
            const size_t n = total - done < slice ? total - done : slice;
            _loopback->renderInterleaved(mix.samples.data() + done * 2, static_cast<int>(n));
            done += n;
            if (betweenSlices) betweenSlices();
        }
        return mix;
    }

private:
    // A source whose refill never came within the wait is taken as drained
    // (its stream thread ended) until it has nothing processed again.
    void waitForStreams() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        for (;;) {
            std::vector<ALuint> hungry;
            // The engine's sources are the first names of its context.
            for (ALuint source = 1; source <= 64; ++source) {
                if (!alIsSource(source)) continue;
                ALint type = 0, state = 0, processed = 0;
                alGetSourcei(source, AL_SOURCE_TYPE, &type);
                alGetSourcei(source, AL_SOURCE_STATE, &state);
                if (type != AL_STREAMING || state != AL_PLAYING) continue;
                alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
                if (processed == 0) {
                    _drained.erase(source);
                } else if (_drained.count(source) == 0) {
                    hungry.push_back(source);
                }
            }
            if (hungry.empty()) return;
            if (std::chrono::steady_clock::now() > deadline) {
                _drained.insert(hungry.begin(), hungry.end());
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ScopedSoundLoopback _loopback;
    std::set<ALuint> _drained;
};

// Measures of a rendered channel over frames [from, to).
inline double rms(const StereoMix& mix, int channel, size_t from, size_t to) {
    return rmsOf(mix.channel(channel, from, to));
}

inline float peak(const StereoMix& mix, int channel, size_t from, size_t to) {
    float top = 0.0f;
    for (size_t i = from; i < to; ++i) top = std::fmax(top, std::fabs(mix.at(i, channel)));
    return top;
}

// The frequency from rising zero crossings between two frames.
inline double frequencyOf(const StereoMix& mix, int channel, size_t from, size_t to) {
    return frequencyOf(mix.channel(channel, from, to), LoopbackOutput::kRate);
}

// Power at one frequency (Goertzel), for telling two tones apart.
inline double powerAt(const StereoMix& mix, int channel, size_t from, size_t to, double frequency) {
    const double w = 2.0 * M_PI * frequency / LoopbackOutput::kRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double s0 = mix.at(i, channel) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The largest step between neighbouring samples.
inline float largestStep(const StereoMix& mix, int channel, size_t from, size_t to) {
    return static_cast<float>(largestStep(mix.channel(channel, from, to)));
}

// The first frame at or after `from` whose sample is louder than `level`;
// `to` when none is.
inline size_t firstSound(const StereoMix& mix, int channel, size_t from, size_t to, float level = 1e-3f) {
    for (size_t i = from; i < to; ++i) {
        if (std::fabs(mix.at(i, channel)) > level) return i;
    }
    return to;
}

}  // namespace test
}  // namespace lark
