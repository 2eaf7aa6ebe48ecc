/*
 * Ties the end of both audio engines to one named step of the director, so they end together.
 */
#include "lark/audio/AudioEnginesEnd.h"

#include "lark/audio/SimpleAudioEngine.h"
#include "lark/audio/ios/AudioEngine.h"
#include "lark/base/TeardownSteps.h"
#include "lark/scene/Director.h"

namespace lark {

void AudioEnginesEnd::registerWithDirector() {
    TeardownSteps& steps = Director::getInstance()->getEngineEndSteps();
    // Removing first keeps a single entry when both engines register.
    steps.remove(kStepName);
    steps.add(kStepName, &AudioEnginesEnd::endBoth);
}

void AudioEnginesEnd::endBoth() {
    experimental::AudioEngine::end();
    LarkSound::SimpleAudioEngine::end();
}

}  // namespace lark
