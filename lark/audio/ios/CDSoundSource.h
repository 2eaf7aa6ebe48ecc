// A handle on one OpenAL source of the sound engine, reserved for one
// caller until the handle is released: its own pitch, pan, gain, looping,
// mute and enable state. Operations never fail loudly: OpenAL's error stays
// in lastError and play, pause, stop and rewind answer false. A handle that
// outlives its engine does nothing. Main thread only.
#pragma once

#include <AL/al.h>

#include "lark/audio/ios/CDAudioInterruptProtocol.h"
#include "lark/base/Ref.h"

namespace lark {

class CDSoundEngine;

class CDSoundSource : public Ref, public CDAudioInterruptProtocol {
public:
    CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine);
    ~CDSoundSource() override;
    CDSoundSource(const CDSoundSource&) = delete;
    CDSoundSource& operator=(const CDSoundSource&) = delete;

    float pitch();
    void setPitch(float pitch);
    // The x of the source position: -1 left .. 1 right.
    float pan();
    void setPan(float pan);
    float gain();
    void setGain(float gain);
    bool looping();
    void setLooping(bool looping);
    bool isPlaying();

    bool play();
    bool pause();
    bool stop();
    bool rewind();

    int soundId() const { return _soundId; }
    // Attaches that sound's buffer instead.
    void setSoundId(int soundId);
    float durationInSeconds();

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    ALenum lastError() const { return _lastError; }
    ALuint sourceId() const { return _sourceId; }

private:
    friend class CDSoundEngine;
    void _engineGone();
    bool usable();
    bool noteError();

    ALenum _lastError = AL_NO_ERROR;
    ALuint _sourceId;
    int _sourceIndex;
    CDSoundEngine* _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
};

}  // namespace lark
