// The platform's audio player object (stand-in): one sound file played
// through OpenAL on the context current when the player is made.
//
// The file is decoded whole (libsndfile, 16-bit, 1 or 2 channels); a file
// that cannot be decoded gives a player with an error, on which every call
// does nothing. Like the platform's player, stop keeps the position, the
// end of playback rewinds to 0 and tells the delegate, numberOfLoops -1
// loops forever (gaplessly: OpenAL loops the one buffer) and n > 0 plays
// n + 1 times. The end is noticed by a per-frame check on the director's
// scheduler of the moment, so the delegate hears of it on the main thread;
// without a director nothing watches the end. Main thread only.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <string>

namespace lark {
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

private:
    void watchEnd(bool watch);
    void checkEnd();
    void applyLooping();

    ALCcontext* _context = nullptr;
    ALuint _source = 0;
    ALuint _buffer = 0;
    ALsizei _frames = 0;
    ALsizei _frequency = 0;
    float _volume = 1.0f;
    long _numberOfLoops = 0;
    long _loopsLeft = 0;
    ALint _lastOffset = 0;
    bool _playing = false;
    SoundFilePlayerDelegate* _delegate = nullptr;
};

}  // namespace standin
}  // namespace lark
