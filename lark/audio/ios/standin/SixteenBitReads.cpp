/*
 * Delivers interleaved frames as 16-bit samples: integer data goes straight through libsndfile's
 * short reads, while float data is read in passes into a scratch buffer, converted sample by
 * sample and copied out. Both ways advance the file's own read position, so successive calls
 * continue one another.
 */
#include "lark/audio/ios/standin/SixteenBitReads.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace lark {
namespace standin {

namespace {

// Float samples converted per pass: keeps the scratch buffer small whatever
// the caller asks for.
constexpr sf_count_t kFloatPassSamples = 4096;

}  // namespace

bool holdsFloatSamples(int sfFormat) {
    const int subtype = sfFormat & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

int16_t floatSampleTo16Bit(float sample) {
    if (std::isnan(sample)) return 0;
    const double scaled = double(sample) * 32768.0;
    // Clipping comes before the cast because 16 bits cannot hold 32768: 1.0 scales to that and
    // becomes 32767, while 0.5 gives 16384.
    if (scaled >= 32767.0) return INT16_MAX;
    if (scaled <= -32768.0) return INT16_MIN;
    return static_cast<int16_t>(std::lrint(scaled));
}

sf_count_t readFramesAs16Bit(SNDFILE* file, bool floatSamples, int channels, int16_t* out,
                             sf_count_t frames) {
    if (file == nullptr || out == nullptr || channels < 1 || frames <= 0) return 0;
    if (!floatSamples) {
        const sf_count_t got = sf_readf_short(file, out, frames);
        return got > 0 ? got : 0;
    }
    // Passes hold whole frames: 3 channels give 1365 frames, or 4095 samples. Above 4096 channels
    // the quotient is 0, so one frame is read instead.
    const sf_count_t passFrames = kFloatPassSamples / channels > 0 ? kFloatPassSamples / channels : 1;
    std::vector<float> floats(static_cast<size_t>(passFrames * channels));
    std::vector<int16_t> shorts(floats.size());
    sf_count_t done = 0;
    while (done < frames) {
        const sf_count_t want = frames - done < passFrames ? frames - done : passFrames;
        const sf_count_t got = sf_readf_float(file, floats.data(), want);
        if (got <= 0) break;
        const size_t samples = static_cast<size_t>(got * channels);
        for (size_t i = 0; i < samples; ++i) shorts[i] = floatSampleTo16Bit(floats[i]);
        // The caller's buffer may sit at any byte offset of a block.
        std::memcpy(reinterpret_cast<char*>(out) + done * channels * sizeof(int16_t), shorts.data(),
                    samples * sizeof(int16_t));
        done += got;
        // A short pass ends the read; frames already converted still count.
        if (got < want) break;
    }
    return done;
}

}  // namespace standin
}  // namespace lark
