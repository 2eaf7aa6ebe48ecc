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

class CDSoundSourceFader : public CDPropertyModifier {
public:
    CDSoundSourceFader(CDSoundSource* target, InterpolationType type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    CDSoundSource* _source;
};

class CDSoundSourcePanner : public CDPropertyModifier {
public:
    CDSoundSourcePanner(CDSoundSource* target, InterpolationType type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    CDSoundSource* _source;
};

class CDSoundSourcePitchBender : public CDPropertyModifier {
public:
    CDSoundSourcePitchBender(CDSoundSource* target, InterpolationType type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    CDSoundSource* _source;
};

class CDSoundEngineFader : public CDPropertyModifier {
public:
    CDSoundEngineFader(CDSoundEngine* target, InterpolationType type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    CDSoundEngine* _engine;
};

class CDLongAudioSourceFader : public CDPropertyModifier {
public:
    CDLongAudioSourceFader(CDLongAudioSource* target, InterpolationType type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    CDLongAudioSource* _source;
};

}  // namespace lark
