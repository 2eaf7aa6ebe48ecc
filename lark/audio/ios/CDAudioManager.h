// The process-wide owner of the simple engine's audio: the effects engine
// and two long-audio channels, channel 0 the background music.
//
// Its mode picks the audio-session category and whether music may play at
// all; it follows audio-session interruptions (giving up and restoring the
// OpenAL context) and, when asked, the application's activation changes.
// Created on first use (or on a thread by initAsynchronously), ended by
// end(). Everything but creation runs on the main thread; notifications
// ("kCDN_AudioManagerInitialised") are posted there.
#pragma once

#include <functional>
#include <string>

#include "lark/audio/ios/CDAudioInterruptProtocol.h"
#include "lark/audio/ios/CDLongAudioSource.h"
#include "lark/audio/ios/standin/SoundSession.h"

namespace lark {

class CDSoundEngine;

extern const char* const kCDN_AudioManagerInitialised;

enum class AudioManagerMode {
    EFFECTS_ONLY = 0,
    EFFECTS_AND_MUSIC = 1,
    EFFECTS_AND_MUSIC_UNLESS_OTHER_AUDIO = 2,
    MEDIA_PLAYBACK = 3,
    PLAY_AND_RECORD = 4,
};

enum class AudioManagerState { NOT_INITIALISED = 0, INITIALISING = 1, INITIALISED = 2 };

enum class ResignBehavior { DO_NOTHING = 0, PAUSE_AND_RESUME = 1, STOP_ALL = 2 };

constexpr int kCDLongAudioChannels = 2;

class CDAudioManager : public CDAudioInterruptProtocol,
                       public CDLongAudioSourceDelegate,
                       public standin::SoundSessionDelegate {
public:
    static CDAudioManager* sharedManager();
    // The manager when it exists; never creates one.
    static CDAudioManager* existingManager();
    static AudioManagerState sharedManagerState();
    static void configure(AudioManagerMode mode);
    // Creates the shared manager on a thread of its own (once).
    static void initAsynchronously(AudioManagerMode mode);
    static void end();

    CDAudioManager(const CDAudioManager&) = delete;
    CDAudioManager& operator=(const CDAudioManager&) = delete;

    void setMode(AudioManagerMode mode);
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;

    // Null (logged) for a channel other than 0 and 1.
    CDLongAudioSource* audioSourceForChannel(int channel);
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    CDSoundEngine* soundEngine() const { return _soundEngine; }
    CDLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }
    AudioManagerMode mode() const { return _mode; }

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // Called when the music ends by itself; empty clears it.
    void setBackgroundMusicCompletionListener(std::function<void()> listener);

    void setResignBehavior(ResignBehavior behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* source) override;
    void beginInterruption() override;
    void endInterruption() override;
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();

private:
    explicit CDAudioManager(AudioManagerMode mode);
    ~CDAudioManager() override;
    void observeBadContext();

    CDSoundEngine* _soundEngine = nullptr;
    CDLongAudioSource* _backgroundMusic = nullptr;
    CDLongAudioSource* _audioSourceChannels[kCDLongAudioChannels] = {nullptr, nullptr};
    std::string _audioSessionCategory;
    AudioManagerMode _mode;
    std::function<void()> _backgroundMusicCompletionListener;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    ResignBehavior _resignBehavior = ResignBehavior::DO_NOTHING;
};

}  // namespace lark
