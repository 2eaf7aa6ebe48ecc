// The platform side of the simple music-and-effects engine: music through
// the audio manager's background channel, effects through the sound engine
// with their files kept by a buffer manager. One instance, made on first
// use and ended by end(); the next use makes everything again. Paths are
// full paths. Main thread only.
#pragma once

#include <AL/al.h>

#include <string>

#include "lark/audio/ios/CDAudioInterruptProtocol.h"

namespace lark {

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

class SimpleAudioEngine : public CDAudioInterruptProtocol {
public:
    static SimpleAudioEngine* sharedEngine();
    static void end();

    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;

    ALuint playEffect(const std::string& filePath, bool loop);
    // The effect id: a source name, MUTED_SOUND_ID or NO_SOURCE_ID.
    ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(ALuint soundId);
    void pauseEffect(ALuint soundId);
    void resumeEffect(ALuint soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    // A handle on a source playing nothing yet, or null; autoreleased.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    float effectsVolume() const;
    void setEffectsVolume(float volume);

    CDBufferManager* bufferManager() const { return _bufferManager; }

private:
    SimpleAudioEngine();
    ~SimpleAudioEngine() override;

    CDAudioManager* _audioManager;
    CDSoundEngine* _soundEngine;
    CDBufferManager* _bufferManager;
    bool _mute = false;
    bool _enabled = true;
};

}  // namespace lark
