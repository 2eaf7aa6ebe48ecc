// Sound files made by the tests through libsndfile: sine tones of a known
// frequency in any format libsndfile writes, and byte-level damage.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace lark {
namespace test {

struct ToneSpec {
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    int channels = 1;
    int rate = 44100;
    double frequency = 440.0;
    double seconds = 0.5;
    double amplitude = 0.5;
};

// Writes the tone; every channel carries it. False (with a failure) when
// libsndfile refuses.
inline bool writeTone(const std::string& path, const ToneSpec& spec) {
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.samplerate = spec.rate;
    info.channels = spec.channels;
    info.format = spec.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        ADD_FAILURE() << "libsndfile cannot write " << path << ": " << sf_strerror(nullptr);
        return false;
    }
    const auto frames = static_cast<sf_count_t>(spec.seconds * spec.rate);
    std::vector<double> samples(static_cast<size_t>(frames * spec.channels));
    const double pi = std::acos(-1.0);
    for (sf_count_t i = 0; i < frames; ++i) {
        const double value = spec.amplitude * std::sin(2.0 * pi * spec.frequency * double(i) / spec.rate);
        for (int c = 0; c < spec.channels; ++c) {
            samples[static_cast<size_t>(i * spec.channels + c)] = value;
        }
    }
    sf_writef_double(file, samples.data(), frames);
    sf_close(file);
    return true;
}

// Writes `seconds` of silence in the given format, a second at a time (an
// hour of it is a few kilobytes of FLAC and hundreds of megabytes of
// samples).
inline std::string silenceFile(const std::string& path, int format, int channels, int rate, int seconds) {
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        ADD_FAILURE() << "libsndfile cannot write " << path << ": " << sf_strerror(nullptr);
        return path;
    }
    const std::vector<short> second(static_cast<size_t>(rate * channels), 0);
    for (int i = 0; i < seconds; ++i) sf_writef_short(file, second.data(), rate);
    sf_close(file);
    return path;
}

inline std::string toneFile(const std::string& path, const ToneSpec& spec) {
    writeTone(path, spec);
    return path;
}

}  // namespace test
}  // namespace lark
