/*
 * Forwards the public music and effect calls to the platform engine in namespace lark. On the way
 * it turns file names into full paths and limits volumes; other arguments pass through unchanged.
 * The object keeps no audio state of its own, and its pointer lives in instance(), which
 * getInstance fills and end clears.
 */
#include "lark/audio/SimpleAudioEngine.h"

#include <algorithm>
#include <new>
#include <string>

#include "lark/audio/ios/SimpleAudioEngine.h"
#include "lark/base/PlainNativeEnd.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/UnloadableFiles.h"

namespace LarkSound {

namespace {

SimpleAudioEngine*& instance() {
    static SimpleAudioEngine* engine = nullptr;
    return engine;
}

// Asked for on each call and not stored, so no pointer is left behind after end. The lark:: prefix
// is needed because the plain name here means the class of LarkSound.
lark::SimpleAudioEngine* platform() {
    return lark::SimpleAudioEngine::sharedEngine();
}

// A null path becomes an empty string. A name that cannot be found is reported and also comes back
// empty, and the callers still pass that on; an empty name is not reported.
std::string fullPath(const char* filePath) {
    if (filePath == nullptr) {
        return std::string();
    }
    std::string found = lark::FileUtils::getInstance()->fullPathForFilename(filePath);
    if (found.empty() && *filePath != '\0') {
        lark::UnloadableFiles::notFound("SimpleAudioEngine", filePath);
    }
    return found;
}

// Within 0..1; NaN counts as full volume.
float clampVolume(float volume) {
    const double v = volume;
    // Written as a negated test so that NaN, which fails every comparison, lands here too: 1.5 and
    // NaN give 1, -0.5 gives 0.
    if (!(v <= 1.0)) {
        return 1.0f;
    }
    return static_cast<float>(std::max(v, 0.0));
}

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (instance() == nullptr) {
        // The nothrow form yields null when memory runs out, so the result can be null and the
        // next call tries again.
        instance() = new (std::nothrow) SimpleAudioEngine();
    }
    return instance();
}

void SimpleAudioEngine::end() {
    // Stale for scripts at once; deleted when no binding can be using it.
    SimpleAudioEngine* ending = instance();
    // Cleared before the announcement and the deletion, so a getInstance call made during either
    // does not return the ending object.
    instance() = nullptr;
    if (ending != nullptr) {
        lark::announcePlainNativeEnd(ending);
        lark::deletePlainNative(ending);
    }
    // Runs even if getInstance was never called, since the platform engine is a separate object.
    lark::SimpleAudioEngine::end();
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    platform()->preloadBackgroundMusic(fullPath(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    platform()->playBackgroundMusic(fullPath(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool) {
    platform()->stopBackgroundMusic();
}
void SimpleAudioEngine::pauseBackgroundMusic() {
    platform()->pauseBackgroundMusic();
}
void SimpleAudioEngine::resumeBackgroundMusic() {
    platform()->resumeBackgroundMusic();
}
void SimpleAudioEngine::rewindBackgroundMusic() {
    platform()->rewindBackgroundMusic();
}
bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return platform()->willPlayBackgroundMusic();
}
bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return platform()->isBackgroundMusicPlaying();
}
float SimpleAudioEngine::getBackgroundMusicVolume() {
    return platform()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    // Limited here, before the platform engine sees it, so that engine gets no NaN or out-of-range
    // volume from this class.
    platform()->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume() {
    return platform()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    platform()->setEffectsVolume(clampVolume(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan,
                                           float gain) {
    // Pitch, pan and gain are not limited here, unlike the two volumes.
    return platform()->playEffect(fullPath(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    platform()->pauseEffect(soundId);
}
void SimpleAudioEngine::pauseAllEffects() {
    platform()->pauseAllEffects();
}
void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    platform()->resumeEffect(soundId);
}
void SimpleAudioEngine::resumeAllEffects() {
    platform()->resumeAllEffects();
}
void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    platform()->stopEffect(soundId);
}
void SimpleAudioEngine::stopAllEffects() {
    platform()->stopAllEffects();
}
void SimpleAudioEngine::preloadEffect(const char* filePath) {
    platform()->preloadEffect(fullPath(filePath));
}
void SimpleAudioEngine::unloadEffect(const char* filePath) {
    // Uses the same lookup as preloadEffect and playEffect, so a file name leads to the same full
    // path in all three.
    platform()->unloadEffect(fullPath(filePath));
}

}  // namespace LarkSound
