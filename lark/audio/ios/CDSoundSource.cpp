/*
 * Drives one OpenAL source for its holder. Pitch, pan, looping and transport calls go straight to
 * the source, while gain, buffer attachment and duration go through the sound engine, which keeps
 * each source's own gain before master scaling. Operations on the source first pass usable(),
 * which fails once the engine pointer is cleared, and direct OpenAL calls then record their result
 * through noteError(). Mute and enable are flags kept here, so they hold for this handle alone.
 */
#include "lark/audio/ios/CDSoundSource.h"

#include <AL/alc.h>

#include "lark/audio/ios/AudioLog.h"
#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/platform/standin/NotificationCenter.h"

namespace lark {

CDSoundSource::CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine) {
    // The engine is dereferenced here, so a handle has to be built with a live one; null only
    // comes later, through _engineGone().
    _preMuteGain = engine->sourceGain(sourceIndex);
}

CDSoundSource::~CDSoundSource() {
    if (_engine != nullptr) {
        _engine->_soundSourcePreRelease(this);
    }
}

void CDSoundSource::_engineGone() {
    _engine = nullptr;
}

bool CDSoundSource::usable() {
    if (_engine == nullptr) {
        LARK_SOUND_LOG("W", "CDSoundSource", "the sound engine of source %u is gone", _sourceId);
        _lastError = AL_INVALID_NAME;
        return false;
    }
    return true;
}

// alGetError also clears the error it returns, so it is read once per operation, and an error left
// pending by an earlier call would be charged to this one.
bool CDSoundSource::noteError() {
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

float CDSoundSource::pitch() {
    float value = 1.0f;
    if (usable()) {
        alGetSourcef(_sourceId, AL_PITCH, &value);
        noteError();
    }
    return value;
}

void CDSoundSource::setPitch(float pitch) {
    if (usable()) {
        alSourcef(_sourceId, AL_PITCH, pitch);
        noteError();
    }
}

float CDSoundSource::pan() {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (usable()) {
        alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
        noteError();
    }
    return x;
}

void CDSoundSource::setPan(float pan) {
    if (usable()) {
        alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
        noteError();
    }
}

float CDSoundSource::gain() {
    if (_mute) {
        // The source itself is at 0 while muted, so the remembered gain is answered instead.
        return _preMuteGain;
    }
    float value = 0.0f;
    if (usable()) {
        value = _engine->sourceGain(_sourceIndex);
    }
    return value;
}

void CDSoundSource::setGain(float gain) {
    // While muted a new gain is only remembered: gain 0.8, mute, setGain(0.5), unmute ends at 0.5,
    // with silence until then.
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    if (usable()) {
        _engine->setSourceGain(_sourceIndex, gain);
        noteError();
    }
}

bool CDSoundSource::looping() {
    float value = 0.0f;
    if (usable()) {
        ALint looping = AL_FALSE;
        alGetSourcei(_sourceId, AL_LOOPING, &looping);
        value = static_cast<float>(looping);
        noteError();
    }
    return value != 0.0f;
}

void CDSoundSource::setLooping(bool looping) {
    if (usable()) {
        alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
        noteError();
    }
}

bool CDSoundSource::isPlaying() {
    ALint state = AL_STOPPED;
    if (usable()) {
        alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
        noteError();
    }
    return state == AL_PLAYING;
}

bool CDSoundSource::play() {
    if (!_enabled || !usable()) {
        return false;
    }
    alSourcePlay(_sourceId);
    if (noteError()) {
        return true;
    }
    if (alcGetCurrentContext() == nullptr) {
        standin::NotificationCenter::getDefault()->postNotificationName(kCDN_BadAlContext);
    }
    return false;
}

bool CDSoundSource::pause() {
    if (!usable()) {
        return false;
    }
    alSourcePause(_sourceId);
    return noteError();
}

bool CDSoundSource::stop() {
    if (!usable()) {
        return false;
    }
    alSourceStop(_sourceId);
    return noteError();
}

bool CDSoundSource::rewind() {
    if (!usable()) {
        return false;
    }
    alSourceRewind(_sourceId);
    return noteError();
}

void CDSoundSource::setSoundId(int soundId) {
    if (usable()) {
        _engine->_soundSourceAttachToBuffer(this, soundId);
    }
}

float CDSoundSource::durationInSeconds() {
    return usable() ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

void CDSoundSource::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    if (mute) {
        // Both calls need _mute still false: gain() then reads the engine's value, and setGain(0)
        // reaches the source instead of overwriting _preMuteGain.
        _preMuteGain = gain();
        setGain(0.0f);
        _mute = true;
    } else {
        // Cleared first, or setGain would only store the value and the source would stay silent.
        _mute = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    // Enabling again only lets play() through; it does not restart what disabling stopped.
    _enabled = enabled;
    if (!enabled) {
        stop();
    }
}

}  // namespace lark
