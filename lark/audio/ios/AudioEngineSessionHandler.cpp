/*
 * Takes the current context away when an interruption begins and restores it by one of two ways:
 * at once, if the application is active when the interruption ends, or through
 * _resumeOnActivation, which the next activation reads and clears.
 */
#include "lark/audio/ios/AudioEngineSessionHandler.h"

#include "lark/audio/ios/AudioLog.h"
#include "lark/audio/ios/standin/AudioSession.h"

namespace lark {
namespace experimental {

using standin::AudioSession;

void AudioEngineSessionHandler::interruptionBegan() {
    alcMakeContextCurrent(nullptr);
}

void AudioEngineSessionHandler::interruptionEnded(bool applicationActive) {
    if (!applicationActive) {
        _resumeOnActivation = true;
        return;
    }
    AudioSession::shared().setActive(true);
    alcMakeContextCurrent(_context);
}

void AudioEngineSessionHandler::applicationDidBecomeActive() {
    // Ordinary activations, with no interruption left to recover from, change nothing.
    if (!_resumeOnActivation) return;
    _resumeOnActivation = false;
    if (!AudioSession::shared().setCategory(AudioSession::kCategoryAmbient)) {
        audioLog("E/AudioEngine-inl (124): Fail to set audio session.");
        return;
    }
    AudioSession::shared().setActive(true);
    alcMakeContextCurrent(_context);
}

}  // namespace experimental
}  // namespace lark
