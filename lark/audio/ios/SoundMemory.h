// What decoded sound may hold at once, and what one sound may take.
//
// A compressed sound file decodes to far more than its own bytes: an hour of
// silence is 69 KB of FLAC and 635 MB of 16-bit stereo samples. So every
// reader that decodes a whole file (an effect of the simple audio engine, a
// file of the audio engine of at most 1 MiB of samples) judges the samples
// the file's header declares (frames x channels x bytes a sample) here
// before it decodes or allocates anything, and every such buffer holds its
// bytes here while it is loaded: a sound larger than the
// one-sound limit, or one the sounds held could not take on top of what they
// hold, is refused with one log line naming the file and the setting. Long
// sounds (background music, the audio engine's files past 1 MiB of samples)
// are streamed through a few small buffers and cost nothing here.
//
// The defaults follow what a game on a phone holds: its effects are short
// (a second of 44.1 kHz stereo is 172 KB), and a few minutes of music played
// as an effect is about what one sound may sensibly take, so one sound may
// take 32 MB (some three minutes) and all of them 128 MB. The engine settings
// "lark.audio.sound_limit_mb" and "lark.audio.memory_limit_mb" (numbers of
// megabytes) change them; they are read each time the simple audio engine is
// asked to load a sound.
//
// Any thread: effects load on a loading thread too.
#pragma once

#include <cstdint>
#include <string>

namespace lark {

class SoundMemory {
public:
    static constexpr uint64_t kDefaultLimit = uint64_t(128) << 20;
    static constexpr uint64_t kDefaultSoundLimit = uint64_t(32) << 20;

    // What all decoded sounds together may hold.
    static void setLimit(uint64_t bytes);
    static uint64_t getLimit();
    // What one decoded sound may take.
    static void setSoundLimit(uint64_t bytes);
    static uint64_t getSoundLimit();
    // What the loaded sounds hold now.
    static uint64_t getHeldBytes();

    // Takes both limits from the engine settings (the defaults for a setting
    // that is not a positive number of megabytes). Main thread.
    static void applySettings();

    // Whether a sound of `bytes` decoded from `path` may be decoded now,
    // without taking them. Logs one line naming the file otherwise.
    static bool admits(uint64_t bytes, const std::string& path);
    // Takes `bytes` for the sound of `path`; false, with one log line, past
    // a limit.
    static bool reserve(uint64_t bytes, const std::string& path);
    // Gives back bytes a sound reserved, once its buffer is gone.
    static void release(uint64_t bytes);
};

}  // namespace lark
