/*
 * Forwards a simple music and effects interface to the audio manager and its sound engine. Music
 * calls go to the manager; effects are first turned from a file path into a sound id by the buffer
 * manager and then played by the sound engine in source group 0. One instance is created on first
 * use and lives until end(). The lock covers only the instance pointer, not the calls made on the
 * engine.
 */
#include "lark/audio/ios/SimpleAudioEngine.h"

#include <mutex>

#include "lark/audio/ios/CDAudioManager.h"
#include "lark/audio/ios/CDBufferManager.h"
#include "lark/audio/ios/CDSoundEngine.h"

namespace lark {

namespace {

std::mutex& engineLock() {
    static std::mutex lock;
    return lock;
}

SimpleAudioEngine*& instance() {
    static SimpleAudioEngine* engine = nullptr;
    return engine;
}

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::mutex> guard(engineLock());
    if (instance() == nullptr) {
        instance() = new SimpleAudioEngine();
    }
    return instance();
}

// Clears the pointer under the lock but deletes outside it, so the lock is not held during
// teardown. Pointers obtained earlier dangle afterwards, and the next sharedEngine() builds a new
// engine. The audio manager is ended even when no engine existed.
void SimpleAudioEngine::end() {
    SimpleAudioEngine* engine = nullptr;
    {
        std::lock_guard<std::mutex> guard(engineLock());
        engine = instance();
        instance() = nullptr;
    }
    // The buffer manager goes with the engine, before the sound engine it
    // points at ends with the manager.
    delete engine;
    CDAudioManager::end();
}

// Each initialiser reads the member set before it, and members are initialised in declaration
// order, so the class has to declare them in this same order.
SimpleAudioEngine::SimpleAudioEngine()
    : _audioManager(CDAudioManager::sharedManager()),
      _soundEngine(_audioManager->soundEngine()),
      _bufferManager(new CDBufferManager(_soundEngine)) {}

SimpleAudioEngine::~SimpleAudioEngine() {
    // Only the buffer manager is owned here; the audio manager and sound engine are borrowed.
    delete _bufferManager;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    _audioManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    _audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    _audioManager->stopBackgroundMusic();
}
void SimpleAudioEngine::pauseBackgroundMusic() {
    _audioManager->pauseBackgroundMusic();
}
void SimpleAudioEngine::resumeBackgroundMusic() {
    _audioManager->resumeBackgroundMusic();
}
void SimpleAudioEngine::rewindBackgroundMusic() {
    _audioManager->rewindBackgroundMusic();
}
bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
    return _audioManager->isBackgroundMusicPlaying();
}
bool SimpleAudioEngine::willPlayBackgroundMusic() const {
    return _audioManager->willPlayBackgroundMusic();
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                     float gain) {
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) {
        // Without a buffer nothing is started, and the caller gets the same marker the sound
        // engine answers for a muted start.
        return MUTED_SOUND_ID;
    }
    return _soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

// Despite its name, soundId here is the effect id playEffect answered, which is an OpenAL source
// name and not a buffer's sound id. Sources are reused in turn, so an old id may by now name a
// source playing a later effect.
void SimpleAudioEngine::stopEffect(ALuint soundId) {
    _soundEngine->stopSound(soundId);
}
void SimpleAudioEngine::pauseEffect(ALuint soundId) {
    _soundEngine->pauseSound(soundId);
}
void SimpleAudioEngine::resumeEffect(ALuint soundId) {
    _soundEngine->resumeSound(soundId);
}
void SimpleAudioEngine::pauseAllEffects() {
    _soundEngine->pauseAllSounds();
}
void SimpleAudioEngine::resumeAllEffects() {
    _soundEngine->resumeAllSounds();
}
void SimpleAudioEngine::stopAllEffects() {
    _soundEngine->stopAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    // The sound id is dropped, so a failed load is not reported here; playEffect asks for the same
    // path again.
    _bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    _bufferManager->releaseBufferForFile(filePath);
}

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) {
        return nullptr;
    }
    // The handle comes back autoreleased, so a caller that keeps it has to retain it; null also
    // means that no source could be had.
    return _soundEngine->soundSourceForSound(soundId, 0);
}

void SimpleAudioEngine::setMute(bool mute) {
    // Only a change is passed on, so repeating a value does not undo a mute state set directly on
    // the audio manager.
    if (mute != _mute) {
        _mute = mute;
        _audioManager->setMute(mute);
    }
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled != _enabled) {
        _enabled = enabled;
        _audioManager->setEnabled(enabled);
    }
}

float SimpleAudioEngine::backgroundMusicVolume() const {
    return _audioManager->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    _audioManager->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume() const {
    return _soundEngine->masterGain();
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    _soundEngine->setMasterGain(volume);
}

}  // namespace lark
