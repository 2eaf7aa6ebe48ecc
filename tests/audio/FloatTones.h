// The float tone fixtures (tests/fixtures/make_audio_fixtures.py): 0.5 s at
// 44.1 kHz of 440 Hz (and 660 Hz on a second channel) peaking at -3 dBFS, in
// 32- and 64-bit float WAV, AIFC and CAF, and the 16-bit samples they must
// decode to at their own level.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace lark {
namespace test {

struct FloatToneFile {
    const char* file;
    int channels;
};

inline void PrintTo(const FloatToneFile& tone, std::ostream* out) {
    *out << tone.file;
}

constexpr int kFloatToneRate = 44100;
constexpr uint32_t kFloatToneFrames = 22050;

inline std::vector<FloatToneFile> floatToneFiles() {
    return {
        {"audio/float32-1ch.wav", 1},  {"audio/float32-2ch.wav", 2},  {"audio/float64-1ch.wav", 1},
        {"audio/float64-2ch.wav", 2},  {"audio/float32-1ch.aifc", 1}, {"audio/float32-2ch.aifc", 2},
        {"audio/float64-1ch.aifc", 1}, {"audio/float64-2ch.aifc", 2}, {"audio/float32-1ch.caf", 1},
        {"audio/float32-2ch.caf", 2},  {"audio/float64-1ch.caf", 1},  {"audio/float64-2ch.caf", 2},
    };
}

// The sample of `channel` at `frame`, 32768 being full scale.
inline long expectedFloatToneSample(uint32_t frame, int channel) {
    const double amplitude = std::pow(10.0, -3.0 / 20.0);
    const double frequency = channel == 0 ? 440.0 : 660.0;
    const double pi = std::acos(-1.0);
    return std::lround(amplitude * std::sin(2.0 * pi * frequency * frame / kFloatToneRate) * 32768.0);
}

// The largest difference between interleaved decoded samples and the
// expected ones (float32 files round a few samples the other way: 1).
inline long largestFloatToneDeviation(const int16_t* samples, uint32_t frames, int channels) {
    long largest = 0;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            const long difference = std::labs(samples[size_t(frame) * channels + channel] -
                                              expectedFloatToneSample(frame, channel));
            if (difference > largest) largest = difference;
        }
    }
    return largest;
}

}  // namespace test
}  // namespace lark
