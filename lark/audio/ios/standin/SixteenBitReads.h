// Frames read from libsndfile as 16-bit signed samples, the client format
// of the audio-file services. libsndfile's own 16-bit reads of float data
// neither scale it (a full-scale float sample becomes -1, 0 or 1) nor, with
// its scaling option, keep the file's level (it scales to the file's peak),
// so float data is read as float and converted here, at the file's level.
#pragma once

#include <sndfile.h>

#include <cstdint>

namespace lark {
namespace standin {

// Whether libsndfile holds the samples of a file of this format as 32- or
// 64-bit floating point.
bool holdsFloatSamples(int sfFormat);

// One float sample (1.0 is full scale) as 16 bits: scaled by 32768, rounded
// to nearest and clipped; NaN is silence.
int16_t floatSampleTo16Bit(float sample);

// Reads up to `frames` frames of `channels` samples into `out`; the frames
// read, 0 at the end or on an error.
sf_count_t readFramesAs16Bit(SNDFILE* file, bool floatSamples, int channels, int16_t* out, sf_count_t frames);

}  // namespace standin
}  // namespace lark
