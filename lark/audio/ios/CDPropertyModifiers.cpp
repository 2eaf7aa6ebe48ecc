/*
 * Connects the generic modifier to concrete sound objects. The base class works out a value from t
 * and calls _setTargetProperty(), which passes it to the matching setter of the target; at the end
 * it may call _stopTarget(). The setters and stops do nothing without a target, and the getters
 * then return 0.
 */
#include "lark/audio/ios/CDPropertyModifiers.h"

#include "lark/audio/ios/CDLongAudioSource.h"
#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/audio/ios/CDSoundSource.h"

namespace lark {

CDSoundSourceFader::CDSoundSourceFader(CDSoundSource* target, InterpolationType type, float startVal,
                                       float endVal)
    : CDTargetPropertyModifier(target, type, startVal, endVal) {}
// Called by modify() on each step, so the gain set here replaces any gain the caller gave the
// source meanwhile.
void CDSoundSourceFader::_setTargetProperty(float value) {
    if (target() != nullptr) target()->setGain(value);
}
float CDSoundSourceFader::_getTargetProperty() {
    return target() != nullptr ? target()->gain() : 0.0f;
}
void CDSoundSourceFader::_stopTarget() {
    if (target() != nullptr) target()->stop();
}

CDSoundSourcePanner::CDSoundSourcePanner(CDSoundSource* target, InterpolationType type, float startVal,
                                         float endVal)
    : CDTargetPropertyModifier(target, type, startVal, endVal) {}
void CDSoundSourcePanner::_setTargetProperty(float value) {
    if (target() != nullptr) target()->setPan(value);
}
float CDSoundSourcePanner::_getTargetProperty() {
    return target() != nullptr ? target()->pan() : 0.0f;
}
// Ends the sound itself, not just the pan movement; it runs only if stopTargetWhenComplete is set.
void CDSoundSourcePanner::_stopTarget() {
    if (target() != nullptr) target()->stop();
}

CDSoundSourcePitchBender::CDSoundSourcePitchBender(CDSoundSource* target, InterpolationType type,
                                                   float startVal, float endVal)
    : CDTargetPropertyModifier(target, type, startVal, endVal) {}
void CDSoundSourcePitchBender::_setTargetProperty(float value) {
    if (target() != nullptr) target()->setPitch(value);
}
float CDSoundSourcePitchBender::_getTargetProperty() {
    return target() != nullptr ? target()->pitch() : 0.0f;
}
void CDSoundSourcePitchBender::_stopTarget() {
    if (target() != nullptr) target()->stop();
}

CDSoundEngineFader::CDSoundEngineFader(CDSoundEngine* target, InterpolationType type, float startVal,
                                       float endVal)
    : CDTargetPropertyModifier(target, type, startVal, endVal) {}
// While the engine is muted, setMasterGain() just stores the value, so a fade goes on unheard and
// unmuting picks up at its latest step.
void CDSoundEngineFader::_setTargetProperty(float value) {
    if (target() != nullptr) target()->setMasterGain(value);
}
float CDSoundEngineFader::_getTargetProperty() {
    return target() != nullptr ? target()->masterGain() : 0.0f;
}
void CDSoundEngineFader::_stopTarget() {
    if (target() != nullptr) target()->stopAllSounds();
}

CDLongAudioSourceFader::CDLongAudioSourceFader(CDLongAudioSource* target, InterpolationType type,
                                               float startVal, float endVal)
    : CDTargetPropertyModifier(target, type, startVal, endVal) {}
// Goes through setVolume(), so a muted source stays silent during the fade and keeps the faded
// volume for later.
void CDLongAudioSourceFader::_setTargetProperty(float value) {
    if (target() != nullptr) target()->setVolume(value);
}
float CDLongAudioSourceFader::_getTargetProperty() {
    return target() != nullptr ? target()->volume() : 0.0f;
}
// Pauses where the sound engine fader stops, so the music keeps its place and resume() can
// continue it.
void CDLongAudioSourceFader::_stopTarget() {
    if (target() != nullptr) target()->pause();
}

}  // namespace lark
