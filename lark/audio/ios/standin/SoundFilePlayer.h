// The platform's audio player object (stand-in): one sound file played
// through OpenAL on the context current when the player is made.
//
// The file is streamed, never decoded whole: a ring of four OpenAL buffers
// of half a second each is filled from the file's decoder (16-bit,
// 1 or 2 channels) and refilled as the source plays them, so background
// music of an hour costs what a second of it does. A thread of the player's
// own refills the ring, so a frame that takes long does not starve the
// music; the per-frame check below refills too. A file that cannot be opened
// gives a player with an error, on which every call does nothing. Like the
// platform's player, stop keeps the position, the end of playback rewinds to
// 0 and tells the delegate, numberOfLoops -1 loops forever (gaplessly: the
// ring goes on from the file's start) and n > 0 plays n + 1 times. The end
// is noticed by a per-frame check on the director's scheduler of the
// moment, so the delegate hears of it on the main thread; without a
// director nothing watches the end. Main thread only, but for the player's
// own thread.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lark {
namespace experimental {
class AudioDecoder;
}

namespace standin {

class SoundFilePlayer;

class SoundFilePlayerDelegate {
public:
    virtual ~SoundFilePlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(SoundFilePlayer*, bool /*successfully*/) {}
    virtual void audioPlayerBeginInterruption(SoundFilePlayer*) {}
    virtual void audioPlayerEndInterruption(SoundFilePlayer*) {}
};

class SoundFilePlayer {
public:
    // The ring: how many buffers, and how long each plays.
    static constexpr int kBufferCount = 4;
    static constexpr double kBufferSeconds = 0.5;

    // `error` is empty on success.
    SoundFilePlayer(const std::string& path, std::string* error);
    ~SoundFilePlayer();
    SoundFilePlayer(const SoundFilePlayer&) = delete;
    SoundFilePlayer& operator=(const SoundFilePlayer&) = delete;

    bool prepareToPlay();
    bool play();
    void pause();
    void stop();
    bool isPlaying() const;

    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    float volume() const { return _volume; }
    void setVolume(float volume);
    long numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long loops);
    void setDelegate(SoundFilePlayerDelegate* delegate) { _delegate = delegate; }

    // The OpenAL source it plays on; 0 when it could not be made.
    ALuint sourceId() const { return _source; }
    // The bytes of samples it holds at most: its ring, whatever the file's
    // length.
    size_t streamBytes() const { return _chunk.size() * kBufferCount; }

private:
    // One buffer on the source's queue: the file's frames it holds, from
    // `start` on (across the file's end, when it loops).
    struct Queued {
        ALuint buffer;
        uint32_t start;
        uint32_t frames;
    };

    void watchEnd(bool watch);
    void checkEnd();
    void startThread();
    void streamLoop();
    // The following hold _mutex.
    // Takes back what the source played and fills the free buffers; starts
    // the source again when it ran dry before the end; notes the end.
    void serviceLocked();
    // Fills one free buffer from the decoder and queues it; false at the
    // end of the data.
    bool queueNextLocked();
    // Unqueues everything and refills the ring from `frame`.
    void restartAtLocked(uint32_t frame);
    double positionLocked() const;

    ALCcontext* _context = nullptr;
    ALuint _source = 0;
    ALuint _buffers[kBufferCount] = {};
    std::unique_ptr<experimental::AudioDecoder> _decoder;
    ALenum _format = 0;
    ALsizei _frequency = 0;
    uint32_t _frames = 0;
    uint32_t _chunkFrames = 0;
    uint32_t _frameBytes = 0;
    std::vector<char> _chunk;
    std::deque<Queued> _queued;
    std::vector<ALuint> _free;
    uint32_t _nextFrame = 0;
    // The frames of one pass through the file, once one has ended (0 until
    // then): where a buffer that runs across the end wraps.
    uint32_t _passFrames = 0;
    // Nothing more is to be queued: the file ended with no loop left.
    bool _dataEnded = false;
    // The source played everything to the end; the watch tells the delegate.
    bool _finished = false;
    // Wanted playing (by play, until pause, stop or the end).
    bool _playing = false;
    float _volume = 1.0f;
    long _numberOfLoops = 0;
    long _loopsLeft = 0;
    SoundFilePlayerDelegate* _delegate = nullptr;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _quit = false;
    std::thread _thread;
};

}  // namespace standin
}  // namespace lark
