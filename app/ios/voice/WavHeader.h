// The WAV headers of voice files: the 48-byte header the AMR decoder's
// output carries (a 20-byte format chunk), the 44-byte header of PCM the
// speech service captured, and the walk from a WAV file's start to its
// samples.
#pragma once

#include <cstdint>
#include <cstdio>

namespace pelu {

constexpr int kVoiceSampleRate = 8000;
constexpr int kVoiceWavHeaderSize = 48;
constexpr int kPcmWavHeaderSize = 44;
// The most samples a RIFF size field can describe.
constexpr uint32_t kMaxWavDataBytes = 0xFFFFFFFFu - 64u;

// Writes the 48-byte header for `frames` codec frames at the file's
// current position; false when the write failed.
bool writeWavHeader(FILE* file, uint32_t frames);

// Writes the 44-byte header of 16-bit PCM at the file's current position.
bool writePcmWavHeader(FILE* file, uint16_t channels, uint32_t sampleRate, uint32_t dataBytes);

// Positions the file at the first sample of a 16-bit mono 8000 Hz PCM WAV
// file: walks the chunks (each skipped by its declared size and pad byte)
// to "data", never past the file's end. `dataBytes` receives the number of
// sample bytes the file really holds (the declared size, cut at the end of
// the file). False, with a log line, for anything else: no RIFF/WAVE, a
// format chunk shorter than 16 bytes or of another kind, no "data" chunk.
bool skipWavHeader(FILE* file, uint64_t* dataBytes);

}  // namespace pelu
