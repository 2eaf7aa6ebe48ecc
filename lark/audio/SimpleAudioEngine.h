// The simple music-and-effects engine: one background music track and any
// number of short effects. Every path is resolved through FileUtils first.
// Effect ids are OpenAL source names, or 0xFEEDBAB (nothing played: no
// buffer for the file, engine disabled or a blocked group) and 0xFEEDFAC (no
// source free, or the start failed). Volumes are held within 0..1. One
// instance, made by getInstance and ended by end. Main thread only.
#pragma once

#include "lark/base/PlainNative.h"

namespace LarkSound {

class SimpleAudioEngine : public lark::PlainNative {
public:
    static SimpleAudioEngine* getInstance();
    // Ends the engine and everything it plays through; the next
    // getInstance starts afresh.
    static void end();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // The release flag is not used.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f,
                                    float pan = 0.0f, float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

    virtual ~SimpleAudioEngine();

protected:
    SimpleAudioEngine() = default;
};

}  // namespace LarkSound
