#include "lark/audio/ios/CDPropertyModifiers.h"

#include "lark/audio/ios/CDLongAudioSource.h"
#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/audio/ios/CDSoundSource.h"

namespace lark {

CDSoundSourceFader::CDSoundSourceFader(CDSoundSource* target, InterpolationType type, float startVal,
                                       float endVal)
    : CDPropertyModifier(target, type, startVal, endVal), _source(target) {}
void CDSoundSourceFader::_setTargetProperty(float value) {
    if (_source != nullptr) _source->setGain(value);
}
float CDSoundSourceFader::_getTargetProperty() {
    return _source != nullptr ? _source->gain() : 0.0f;
}
void CDSoundSourceFader::_stopTarget() {
    if (_source != nullptr) _source->stop();
}

CDSoundSourcePanner::CDSoundSourcePanner(CDSoundSource* target, InterpolationType type, float startVal,
                                         float endVal)
    : CDPropertyModifier(target, type, startVal, endVal), _source(target) {}
void CDSoundSourcePanner::_setTargetProperty(float value) {
    if (_source != nullptr) _source->setPan(value);
}
float CDSoundSourcePanner::_getTargetProperty() {
    return _source != nullptr ? _source->pan() : 0.0f;
}
void CDSoundSourcePanner::_stopTarget() {
    if (_source != nullptr) _source->stop();
}

CDSoundSourcePitchBender::CDSoundSourcePitchBender(CDSoundSource* target, InterpolationType type,
                                                   float startVal, float endVal)
    : CDPropertyModifier(target, type, startVal, endVal), _source(target) {}
void CDSoundSourcePitchBender::_setTargetProperty(float value) {
    if (_source != nullptr) _source->setPitch(value);
}
float CDSoundSourcePitchBender::_getTargetProperty() {
    return _source != nullptr ? _source->pitch() : 0.0f;
}
void CDSoundSourcePitchBender::_stopTarget() {
    if (_source != nullptr) _source->stop();
}

CDSoundEngineFader::CDSoundEngineFader(CDSoundEngine* target, InterpolationType type, float startVal,
                                       float endVal)
    : CDPropertyModifier(target, type, startVal, endVal), _engine(target) {}
void CDSoundEngineFader::_setTargetProperty(float value) {
    if (_engine != nullptr) _engine->setMasterGain(value);
}
float CDSoundEngineFader::_getTargetProperty() {
    return _engine != nullptr ? _engine->masterGain() : 0.0f;
}
void CDSoundEngineFader::_stopTarget() {
    if (_engine != nullptr) _engine->stopAllSounds();
}

CDLongAudioSourceFader::CDLongAudioSourceFader(CDLongAudioSource* target, InterpolationType type,
                                               float startVal, float endVal)
    : CDPropertyModifier(target, type, startVal, endVal), _source(target) {}
void CDLongAudioSourceFader::_setTargetProperty(float value) {
    if (_source != nullptr) _source->setVolume(value);
}
float CDLongAudioSourceFader::_getTargetProperty() {
    return _source != nullptr ? _source->volume() : 0.0f;
}
void CDLongAudioSourceFader::_stopTarget() {
    if (_source != nullptr) _source->pause();
}

}  // namespace lark
