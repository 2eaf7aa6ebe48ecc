// The AMR narrow-band storage format's frame sizes: a frame is one header
// byte whose bits 3 to 6 give the frame type, then that type's speech or
// comfort-noise bits. Types 0 to 7 are the eight speech modes (4.75 to
// 12.2 kbit/s), 8 is a comfort-noise frame, 15 carries no data; 9 to 14
// are reserved and never start a frame.
#pragma once

#include <cstdint>

namespace pelu {

constexpr const char kAmrMagic[] = "#!AMR\n";
constexpr int kAmrMagicSize = 6;
// The largest frame, header byte included (mode 7).
constexpr int kAmrMaxFrameSize = 32;
// One codec frame: 20 ms of 8000 Hz mono.
constexpr int kVoiceFrameSamples = 160;

// The whole frame's size, header byte included; 0 for a reserved type.
int amrFrameSize(uint8_t headerByte);

}  // namespace pelu
