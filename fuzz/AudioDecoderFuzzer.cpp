// The audio file decoder (AudioDecoder over the libsndfile stand-in of the
// platform's audio-file service) on a sound file held in memory: WAV,
// AIFF, FLAC, Ogg Vorbis, MP3 or anything else. The first byte picks the
// read size (1..256 frames x 16), the second a seek target as a fraction of
// the length; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/audio/ios/AudioDecoder.h"

namespace lark {
namespace fuzz {

void fuzzAudioDecoder(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint32_t chunk = (uint32_t(input.byte()) + 1) * 16;
    const uint8_t seekFraction = input.byte();
    const Bytes file = input.rest();

    experimental::AudioDecoder decoder;
    if (!decoder.openBytes(file.data(), file.size())) {
        fuzzCheck(!decoder.isOpened(), "AudioDecoder", "a refused file leaves the decoder closed");
        return;
    }
    const uint32_t channels = decoder.channelCount();
    fuzzCheck(channels == 1 || channels == 2, "AudioDecoder", "one or two channels");
    fuzzCheck(decoder.frameBytes() == 2 * channels, "AudioDecoder", "16-bit frames");
    fuzzCheck(decoder.sampleRate() >= 1 && decoder.sampleRate() <= experimental::AudioDecoder::kMaxSampleRate,
              "AudioDecoder", "a sample rate in range");
    fuzzCheck(decoder.totalFrameCount() > 0, "AudioDecoder", "a length");

    // Bounded work: at most 64 reads from the start, then some from a seek.
    std::vector<char> buffer(size_t(chunk) * decoder.frameBytes());
    for (int reads = 0; reads < 64; ++reads) {
        const uint32_t got = decoder.readFramesPadded(chunk, buffer.data());
        fuzzCheck(got <= chunk, "AudioDecoder", "no more frames than asked");
        touch(buffer.data(), buffer.size());
        if (got < chunk) break;
    }
    const uint32_t target = uint32_t(uint64_t(decoder.totalFrameCount()) * seekFraction / 255);
    if (decoder.seek(target)) {
        for (int reads = 0; reads < 4; ++reads) {
            if (decoder.readFrames(chunk, buffer.data()) == 0) break;
            touch(buffer.data(), buffer.size());
        }
    }
    decoder.closeFile();
    fuzzCheck(!decoder.isOpened() && decoder.totalFrameCount() == 0, "AudioDecoder",
              "closing forgets the file");
}

}  // namespace fuzz
}  // namespace lark
