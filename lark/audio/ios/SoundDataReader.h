// Whole audio files decoded into one block of PCM for an OpenAL buffer.
//
// Files with the extension "wav" (any case) or none take the wave reader,
// which accepts only linear PCM, little-endian, 8 or 16 bits, 1 or 2
// channels, and hands the samples over as they are. Every other file is
// converted to 16-bit signed native-endian samples at its own rate and
// channel count (1 or 2), float samples at the file's own level. Both sit on
// libsndfile, and both refuse the rate and sample width the header states
// where libsndfile would read them otherwise (a rate of 0, samples narrower
// than a byte).
//
// The samples the header declares are judged against the sound memory
// limits (SoundMemory.h) before anything is decoded, and decoded straight
// into the block OpenAL copies; the block's room is reserved, not touched,
// so a header that claims more than the file holds costs what the file
// holds. A file that ends early (or shrinks while being read) yields what
// was read, and nothing read is a refusal.
// Blocks stay below 2 GiB: OpenAL takes their size as an int. Refusals log
// one line and give no block. Any thread.
#pragma once

#include <AL/al.h>

#include <optional>
#include <string>
#include <vector>

namespace lark {

struct OpenALAudioData {
    std::vector<unsigned char> bytes;
    ALenum format = 0;
    ALsizei frequency = 0;

    ALsizei size() const { return static_cast<ALsizei>(bytes.size()); }
};

std::optional<OpenALAudioData> readAudioDataForOpenAL(const std::string& path);
std::optional<OpenALAudioData> readWaveAudioData(const std::string& path);
std::optional<OpenALAudioData> readConvertedAudioData(const std::string& path);

}  // namespace lark
