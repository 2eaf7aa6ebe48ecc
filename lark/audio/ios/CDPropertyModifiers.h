// The property modifiers of the sound classes: each drives one property of
// one kind of target and knows how to stop it.
//
//   CDSoundSourceFader        sound source gain        stop
//   CDSoundSourcePanner       sound source pan         stop
//   CDSoundSourcePitchBender  sound source pitch       stop
//   CDSoundEngineFader        engine master gain       stop all sounds
//   CDLongAudioSourceFader    long-audio volume        pause
#pragma once

#include "lark/audio/ios/CDPropertyModifier.h"

namespace lark {

class CDSoundSource;
class CDSoundEngine;
class CDLongAudioSource;

// The base class keeps the target as a Ref; this gives it back as the kind
// the subclass drives (null when the modifier was made without one).
template <class Target>
class CDTargetPropertyModifier : public CDPropertyModifier {
protected:
    using CDPropertyModifier::CDPropertyModifier;
    Target* target() const { return static_cast<Target*>(_target); }
};

class CDSoundSourceFader : public CDTargetPropertyModifier<CDSoundSource> {
public:
    CDSoundSourceFader(CDSoundSource* target, InterpolationType type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDSoundSourcePanner : public CDTargetPropertyModifier<CDSoundSource> {
public:
    CDSoundSourcePanner(CDSoundSource* target, InterpolationType type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDSoundSourcePitchBender : public CDTargetPropertyModifier<CDSoundSource> {
public:
    CDSoundSourcePitchBender(CDSoundSource* target, InterpolationType type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDSoundEngineFader : public CDTargetPropertyModifier<CDSoundEngine> {
public:
    CDSoundEngineFader(CDSoundEngine* target, InterpolationType type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDLongAudioSourceFader : public CDTargetPropertyModifier<CDLongAudioSource> {
public:
    CDLongAudioSourceFader(CDLongAudioSource* target, InterpolationType type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

}  // namespace lark
