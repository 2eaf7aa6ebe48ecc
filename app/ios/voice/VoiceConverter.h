// Conversions between the voice files: AMR narrow-band (what travels) and
// 8000 Hz mono 16-bit WAV (what is recorded and played), and raw PCM from
// the speech service into WAV. The codec is opencore-amr; the framing,
// headers and resynchronisation are ours. Every conversion streams one
// frame at a time and writes its output under a temporary name, renamed
// over the destination only when complete. Paths are UTF-8. Any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace pelu {

// Frames decoded (0: failed, no output made). A missing file, another
// magic or a first frame of a reserved type fail; data between frames that
// does not start with the first frame's header byte is skipped.
int convertAmrToWav(const std::string& amrPath, const std::string& wavPath);
// Frames encoded at 12.2 kbit/s. A WAV file that is not 16-bit mono
// 8000 Hz PCM fails with no output; one shorter than a frame gives an AMR
// file holding only the magic and 0.
int convertWavToAmr(const std::string& wavPath, const std::string& amrPath, int channels, int bits);
// Raw 16-bit PCM into a 44-byte-header WAV file (a final odd byte is
// dropped): 0, or -1 when either file cannot be opened.
int convertPcmToWav(const std::string& pcmPath, const std::string& wavPath, int channels, int sampleRate);

// One frame of 16-bit mono samples: 160, or 0 at the end (an incomplete
// tail is dropped) and for any other layout.
int readPcmFrame(int16_t* samples, FILE* file, int channels, int bits);
// The first frame: its header byte, the frame's size (0: reserved type)
// and its bytes. At the end of the file the buffer stays zero. True when
// the whole frame was read.
bool readFirstAmrFrame(FILE* file, uint8_t* frame, int* frameSize, uint8_t* headerByte);
// The next frame starting with `headerByte`, bytes before it skipped.
bool readAmrFrame(FILE* file, uint8_t* frame, int frameSize, uint8_t headerByte);

class VoiceConverter {
public:
    static bool ConvertAmrToWav(const std::string& amrPath, const std::string& wavPath);
    static bool ConvertWavToAmr(const std::string& wavPath, const std::string& amrPath);
    // The recorder settings the converters expect of a recorded file.
    static std::map<std::string, std::string> GetAudioRecorderSettingDict();
};

}  // namespace pelu
