// Voice test material: a speech-like signal (a gliding voiced source with
// formant-weighted harmonics and a syllable rhythm), WAV files laid byte by
// byte as other writers make them, and the signal-to-noise ratio of two
// sample runs.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/FileHelpers.h"

namespace lark {
namespace test {

// Makes the sample runs, WAV files and measurements the voice tests share. A signal is computed
// from its length alone, so two calls with the same count give equal samples and a test can
// recompute what it expects. The byte writers build files little-endian and the readers take them
// apart again, without any code of the converter under test. The remaining helpers compare two
// runs by their noise and collect what an outside tool prints.
inline std::vector<int16_t> speechLikeSamples(size_t count) {
    std::vector<int16_t> samples(count);
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 8000.0;
        // The pitch glides between 95 and 145 Hz.
        const double pitch = 120.0 + 25.0 * std::sin(2.0 * M_PI * 0.7 * t);
        // The phase is summed step by step. Computing it as pitch times time would make it jump as
        // the pitch moves.
        phase += 2.0 * M_PI * pitch / 8000.0;
        double value = 0.0;
        // Harmonics stop at 3800 Hz, below half the sample rate, so none folds back as a false
        // tone. At 120 Hz the last one is the 31st, at 3720.
        for (int harmonic = 1; pitch * harmonic < 3800.0; ++harmonic) {
            const double frequency = pitch * harmonic;
            // Three formants, near 700, 1200 and 2500 Hz.
            const double weight = 1.0 / (1.0 + std::pow((frequency - 700.0) / 250.0, 2)) +
                                  0.6 / (1.0 + std::pow((frequency - 1200.0) / 300.0, 2)) +
                                  0.3 / (1.0 + std::pow((frequency - 2500.0) / 400.0, 2)) + 0.05;
            value += weight * std::sin(harmonic * phase);
        }
        // The loudness swings between 0.1 and 1 four times a second and does not reach zero.
        const double syllables = 0.55 + 0.45 * std::sin(2.0 * M_PI * 4.0 * t);
        samples[i] = static_cast<int16_t>(std::lround(value * syllables * 5000.0));
    }
    return samples;
}

// Appends the low bytes first: 16040 in four bytes becomes A8 3E 00 00. The value has 32 bits, so
// at most four bytes may be asked for.
inline void putLe(std::string& into, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        into += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

inline std::string sampleBytes(const std::vector<int16_t>& samples) {
    std::string bytes;
    for (const int16_t sample : samples) {
        // Negative samples go out in two's complement: -2 becomes 0xFFFE and is written FE FF.
        putLe(bytes, static_cast<uint16_t>(sample), 2);
    }
    return bytes;
}

// A WAV file as most writers lay it out: RIFF, a 16-byte (or longer, with
// `formatExtra` bytes) format chunk, optional chunks, then "data".
inline std::string wavBytes(const std::vector<int16_t>& samples, const std::string& chunksBeforeData = "",
                            int formatExtra = 0, uint16_t format = 1, uint16_t channels = 1,
                            uint32_t rate = 8000, uint16_t bits = 16) {
    // The header arguments describe the samples but do not change them: with two channels or 8
    // bits the data is still the same 16-bit run.
    const std::string data = sampleBytes(samples);
    std::string body = "WAVEfmt ";
    putLe(body, 16 + formatExtra, 4);
    putLe(body, format, 2);
    putLe(body, channels, 2);
    putLe(body, rate, 4);
    putLe(body, rate * channels * bits / 8, 4);
    putLe(body, channels * bits / 8, 2);
    putLe(body, bits, 2);
    body += std::string(static_cast<size_t>(formatExtra), '\0');
    // Inserted as it stands, so the caller supplies tag, size, contents and any pad byte.
    body += chunksBeforeData;
    body += "data";
    putLe(body, static_cast<uint32_t>(data.size()), 4);
    body += data;
    std::string file = "RIFF";
    // The size leaves out the tag and itself. A plain file states 36 plus its data and is eight
    // bytes longer than that.
    putLe(file, static_cast<uint32_t>(body.size()), 4);
    return file + body;
}

// Goes from the highest byte down, shifting as it goes. The cast to unsigned keeps a byte such as
// 0xA8 from spreading its sign over the upper bits. Nothing checks the range, so offset and size
// must lie within the string.
inline uint32_t leAt(const std::string& bytes, size_t offset, int size = 4) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(i)]);
    }
    return value;
}

inline std::vector<int16_t> samplesFrom(const std::string& bytes, size_t offset) {
    std::vector<int16_t> samples;
    // A single byte left at the end is ignored, and an offset at or past the end gives an empty
    // run.
    for (size_t i = offset; i + 1 < bytes.size(); i += 2) {
        samples.push_back(static_cast<int16_t>(leAt(bytes, i, 2)));
    }
    return samples;
}

// Ten times the logarithm of signal energy over the energy of the difference: 1000 to 1 gives 30
// dB. Identical runs would divide by zero and get 200 instead. Only the common length is compared,
// so callers check the sizes themselves.
inline double snrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& other) {
    double signal = 0.0;
    double noise = 0.0;
    const size_t count = std::min(reference.size(), other.size());
    for (size_t i = 0; i < count; ++i) {
        signal += static_cast<double>(reference[i]) * reference[i];
        const double difference = static_cast<double>(reference[i]) - other[i];
        noise += difference * difference;
    }
    return noise == 0.0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

// What a command printed; empty when it could not run.
inline std::string commandOutput(const std::string& command) {
    std::string output;
    // The command goes through a shell and only its standard output is read; error text needs a
    // redirection in the command. The exit status is dropped.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    pclose(pipe);
    return output;
}

}  // namespace test
}  // namespace lark
