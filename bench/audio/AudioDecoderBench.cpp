// Decoding a 60 s Ogg Vorbis file (44.1 kHz stereo tone, written at start-up
// by libsndfile) to 16-bit PCM in 0.1 s reads: through AudioDecoder (and
// the audio-file service stand-in under it) against libsndfile called
// directly. The ratio of the two times is the decoder's overhead.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lark/audio/ios/AudioDecoder.h"

namespace {

// Times decoding one Vorbis file from opening to the end of the stream, through AudioDecoder and
// through libsndfile itself. Both benchmarks get the path from longFile, which writes the file on
// its first call and returns the same path afterwards. Each iteration opens the file anew and
// reads kChunk frames at a time until a read returns zero, so the cost of opening is part of both
// times.
constexpr int kRate = 44100;
constexpr int kSeconds = 60;
// A frame holds one sample per channel, so 4410 frames of 16-bit stereo are 8820 samples or 17640
// bytes; both read buffers are sized from this.
constexpr int kChunk = kRate / 10;

const std::string& longFile() {
    static const std::string path = [] {
        const std::string file = "/tmp/lark-audio-bench-" + std::to_string(getpid()) + ".ogg";
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
        std::vector<short> block(size_t(kRate) * 2);
        for (int second = 0; second < kSeconds && out != nullptr; ++second) {
            for (int i = 0; i < kRate; ++i) {
                // The sample index runs on across blocks, so the tones do not jump where seconds
                // meet: second 2 with i 0 gives index 88200 and t = 2.0.
                const double t = double(second * kRate + i) / kRate;
                block[size_t(i) * 2] = short(12000 * std::sin(2 * M_PI * 440 * t));
                block[size_t(i) * 2 + 1] = short(12000 * std::sin(2 * M_PI * 660 * t));
            }
            sf_writef_short(out, block.data(), kRate);
        }
        if (out != nullptr) sf_close(out);
        std::atexit([] { std::remove(longFile().c_str()); });
        return file;
    }();
    return path;
}

void DecodeThroughAudioDecoder(benchmark::State& state) {
    std::vector<char> buffer(size_t(kChunk) * 4);
    for (auto _ : state) {
        lark::experimental::AudioDecoder decoder;
        if (!decoder.openFile(longFile().c_str())) {
            state.SkipWithError("the decoder refused the file");
            return;
        }
        uint64_t frames = 0;
        while (uint32_t got = decoder.readFrames(kChunk, buffer.data())) frames += got;
        benchmark::DoNotOptimize(frames);
    }
}

void DecodeThroughLibsndfile(benchmark::State& state) {
    std::vector<short> buffer(size_t(kChunk) * 2);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* file = sf_open(longFile().c_str(), SFM_READ, &info);
        if (file == nullptr) {
            state.SkipWithError("libsndfile refused the file");
            return;
        }
        uint64_t frames = 0;
        while (sf_count_t got = sf_readf_short(file, buffer.data(), kChunk)) frames += uint64_t(got);
        // Closing is timed too, matching the decoder above, which is destroyed at the end of each
        // iteration.
        sf_close(file);
        benchmark::DoNotOptimize(frames);
    }
}

BENCHMARK(DecodeThroughAudioDecoder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DecodeThroughLibsndfile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
