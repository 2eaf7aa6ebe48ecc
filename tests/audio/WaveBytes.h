// WAV and AIFF files built byte by byte, including ones whose headers lie,
// for the readers' refusals, and WAV files of float samples.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lark {
namespace test {

struct WaveHeader {
    uint16_t formatTag = 1;  // linear PCM
    uint16_t channels = 1;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;
    // The data chunk's stated size; UINT32_MAX: the real size.
    uint32_t statedDataBytes = UINT32_MAX;
};

inline void putLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A header and `data` as the data chunk.
inline std::string waveFile(const WaveHeader& header, const std::string& data) {
    const uint32_t dataBytes =
        header.statedDataBytes == UINT32_MAX ? uint32_t(data.size()) : header.statedDataBytes;
    const uint32_t blockAlign = uint32_t(header.channels) * header.bitsPerSample / 8;
    std::string out = "RIFF";
    putLE(out, 36 + uint32_t(data.size()), 4);
    out += "WAVEfmt ";
    putLE(out, 16, 4);
    putLE(out, header.formatTag, 2);
    putLE(out, header.channels, 2);
    putLE(out, header.sampleRate, 4);
    putLE(out, header.sampleRate * blockAlign, 4);
    putLE(out, blockAlign, 2);
    putLE(out, header.bitsPerSample, 2);
    out += "data";
    putLE(out, dataBytes, 4);
    return out + data;
}

// `frames` frames of a 16-bit sine at `frequency` on every channel.
inline std::string sineData(uint32_t frames, uint16_t channels, double rate, double frequency) {
    std::string out;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto value =
            static_cast<int16_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
        for (uint16_t c = 0; c < channels; ++c) putLE(out, static_cast<uint16_t>(value), 2);
    }
    return out;
}

// Float samples as a WAV data chunk holds them (format tag 3): 32 or 64
// bits, little-endian.
inline std::string floatData(const std::vector<double>& samples, int bits) {
    std::string out;
    for (double sample : samples) {
        if (bits == 32) {
            const float narrow = static_cast<float>(sample);
            uint32_t word;
            std::memcpy(&word, &narrow, sizeof(word));
            putLE(out, word, 4);
        } else {
            uint64_t word;
            std::memcpy(&word, &sample, sizeof(word));
            putLE(out, static_cast<uint32_t>(word), 4);
            putLE(out, static_cast<uint32_t>(word >> 32), 4);
        }
    }
    return out;
}

inline void putBE(std::string& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(i < 8 ? static_cast<char>((value >> (8 * i)) & 0xFF) : '\0');
}

// An AIFF of 16-bit mono samples (`samples` little-endian, as sineData
// makes them; stored big-endian) with one COMM chunk per rate, each stating
// it in its 80-bit float field (libsndfile takes the last).
inline std::string aiffFile(const std::vector<double>& rates, const std::string& samples) {
    std::string data;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) data += {samples[i + 1], samples[i]};
    std::string body = "AIFF";
    for (double rate : rates) {
        std::string comm;
        putBE(comm, 1, 2);
        putBE(comm, data.size() / 2, 4);
        putBE(comm, 16, 2);
        if (rate == 0.0) {
            putBE(comm, 0, 10);
        } else {
            int exponent = 0;
            const double mantissa = std::frexp(rate, &exponent);
            putBE(comm, uint64_t(16383 + exponent - 1), 2);
            putBE(comm, uint64_t(std::ldexp(mantissa, 64)), 8);
        }
        body += "COMM";
        putBE(body, comm.size(), 4);
        body += comm;
    }
    body += "SSND";
    putBE(body, data.size() + 8, 4);
    putBE(body, 0, 8);
    body += data;
    std::string out = "FORM";
    putBE(out, body.size(), 4);
    return out + body;
}

inline std::string aiffFile(double rate, const std::string& samples) {
    return aiffFile(std::vector<double>{rate}, samples);
}

}  // namespace test
}  // namespace lark
