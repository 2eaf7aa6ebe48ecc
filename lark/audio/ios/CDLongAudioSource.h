// One long sound file (music) played through the platform's audio player,
// with volume, mute, enable and loop count kept across file changes.
// Channel 0 of the audio manager is the background music. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lark/audio/ios/CDAudioInterruptProtocol.h"
#include "lark/audio/ios/standin/SoundFilePlayer.h"
#include "lark/base/Ref.h"

namespace lark {

class CDLongAudioSource;

// Both callbacks have empty bodies, so a listener overrides just the ones it needs.
class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource*) {}
};

// EMPTY lasts until the first load() has run; no method of the source goes back to it.
enum class LongAudioState { EMPTY = 0, LOADED = 1 };

// The object gives its own address to the player as delegate and owns that player alone, so it can
// be neither copied nor assigned.
class CDLongAudioSource : public Ref,
                          public CDAudioInterruptProtocol,
                          public standin::SoundFilePlayerDelegate {
public:
    CDLongAudioSource();
    ~CDLongAudioSource() override;
    CDLongAudioSource(const CDLongAudioSource&) = delete;
    CDLongAudioSource& operator=(const CDLongAudioSource&) = delete;

    // The same file again restarts it; another replaces the player.
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    void rewind();
    // Continues after pause(), but not after stop().
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    // Disabling silences the source and moves it to the start; enabling again does not start it.
    void setEnabled(bool enabled) override;
    int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int64_t loops);
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    bool systemPaused() const { return _systemPaused; }
    // Plain storage for the caller; within this class only play() changes the flag, by clearing
    // it.
    void setSystemPaused(bool systemPaused) { _systemPaused = systemPaused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double location) { _systemPauseLocation = location; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    CDLongAudioSourceDelegate* delegate() const { return _delegate; }
    // Not owned: a listener that dies before the source must first be replaced or set to null.
    void setDelegate(CDLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    // Null before the first load(). The source keeps ownership, and loading a different file
    // destroys the player, so do not hold on to the pointer.
    standin::SoundFilePlayer* audioSourcePlayer() const { return _audioSourcePlayer.get(); }
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }
    LongAudioState state() const { return _state; }

    void audioPlayerDidFinishPlaying(standin::SoundFilePlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(standin::SoundFilePlayer* player) override;
    void audioPlayerEndInterruption(standin::SoundFilePlayer* player) override;

private:
    std::unique_ptr<standin::SoundFilePlayer> _audioSourcePlayer;
    // Path as the caller gave it, before it is resolved; load() compares against this form to
    // recognise the same file.
    std::string _audioSourceFilePath;
    int64_t _numberOfLoops = 0;
    // The wanted volume, unchanged by mute, so unmuting can restore it.
    float _volume = 1.0f;
    CDLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    // While false, play() returns without touching the player or the flags.
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    // Set by stop() and tested by resume(); play(), rewind() and disabling clear it.
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    LongAudioState _state = LongAudioState::EMPTY;
};

}  // namespace lark
