#include "lark/audio/ios/standin/SoundFilePlayer.h"

#include <cmath>

#include "lark/audio/ios/SoundDataReader.h"
#include "lark/base/Log.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/Scheduler.h"
#include "lark/base/Timer.h"

namespace lark {
namespace standin {

namespace {

const char* const kWatchKey = "SoundFilePlayer.end";

int bytesPerFrame(ALenum format) {
    return format == AL_FORMAT_STEREO16 ? 4 : 2;
}

}  // namespace

SoundFilePlayer::SoundFilePlayer(const std::string& path, std::string* error) {
    error->clear();
    _context = alcGetCurrentContext();
    if (_context == nullptr) {
        *error = "no audio output";
        return;
    }
    std::optional<OpenALAudioData> data = readConvertedAudioData(path);
    if (!data) {
        *error = "cannot read " + path;
        return;
    }
    alGetError();
    alGenBuffers(1, &_buffer);
    alBufferData(_buffer, data->format, data->bytes.data(), data->size(), data->frequency);
    alGenSources(1, &_source);
    alSourcei(_source, AL_BUFFER, static_cast<ALint>(_buffer));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &_source);
        alDeleteBuffers(1, &_buffer);
        _source = 0;
        _buffer = 0;
        *error = "OpenAL refused " + path;
        return;
    }
    // Music is not placed in space.
    alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    _frames = data->size() / bytesPerFrame(data->format);
    _frequency = data->frequency;
}

SoundFilePlayer::~SoundFilePlayer() {
    watchEnd(false);
    if (_source != 0) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
        alDeleteBuffers(1, &_buffer);
        alGetError();
    }
}

bool SoundFilePlayer::prepareToPlay() {
    return _source != 0;
}

bool SoundFilePlayer::play() {
    if (_source == 0) {
        return false;
    }
    _loopsLeft = _numberOfLoops;
    applyLooping();
    alSourcePlay(_source);
    _playing = alGetError() == AL_NO_ERROR;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &_lastOffset);
    watchEnd(_playing);
    return _playing;
}

void SoundFilePlayer::pause() {
    if (_source == 0) {
        return;
    }
    alSourcePause(_source);
    alGetError();
    _playing = false;
    watchEnd(false);
}

void SoundFilePlayer::stop() {
    // The platform's player keeps its position when stopped.
    pause();
}

bool SoundFilePlayer::isPlaying() const {
    if (_source == 0) {
        return false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

double SoundFilePlayer::duration() const {
    return _frequency > 0 ? double(_frames) / _frequency : 0.0;
}

double SoundFilePlayer::currentTime() const {
    if (_source == 0 || _frequency <= 0) {
        return 0.0;
    }
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    return double(offset) / _frequency;
}

void SoundFilePlayer::setCurrentTime(double seconds) {
    if (_source == 0) {
        return;
    }
    double frame = seconds * _frequency;
    frame = frame < 0.0 ? 0.0 : (frame >= _frames ? _frames - 1 : frame);
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
        // A finished source starts from 0 whatever its offset: back to the
        // initial state, where the offset sticks.
        alSourceRewind(_source);
    }
    alSourcei(_source, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
    _lastOffset = static_cast<ALint>(frame);
    alGetError();
}

void SoundFilePlayer::setVolume(float volume) {
    // OpenAL refuses a negative or NaN gain (keeping the old one) and would
    // play an infinite one: the player keeps its volume rather than report
    // one nobody hears or play one nobody wants.
    if (!std::isfinite(volume) || volume < 0.0f) {
        log("SoundFilePlayer: volume %g refused, a volume is a finite number of 0 or more",
            static_cast<double>(volume));
        return;
    }
    _volume = volume;
    if (_source != 0) {
        alSourcef(_source, AL_GAIN, volume);
        alGetError();
    }
}

void SoundFilePlayer::setNumberOfLoops(long loops) {
    _numberOfLoops = loops;
    _loopsLeft = loops;
    applyLooping();
}

void SoundFilePlayer::applyLooping() {
    if (_source != 0) {
        alSourcei(_source, AL_LOOPING, _loopsLeft != 0 ? AL_TRUE : AL_FALSE);
        alGetError();
    }
}

void SoundFilePlayer::watchEnd(bool watch) {
    // The director's scheduler of the moment, never one remembered: a player
    // may outlive the director that was there when it started (whose
    // scheduler, with the watch, is then gone), and a reset of the director
    // drops every timer, so the scheduler is asked rather than remembering.
    Scheduler* scheduler = MainThreadQueue::getScheduler();
    if (scheduler == nullptr || watch == scheduler->isScheduled(kWatchKey, this)) {
        return;
    }
    if (watch) {
        scheduler->schedule([this](float) { checkEnd(); }, this, 0.0f, kRepeatForever, 0.0f, false,
                            kWatchKey);
    } else {
        scheduler->unschedule(kWatchKey, this);
    }
}

void SoundFilePlayer::checkEnd() {
    ALint state = AL_STOPPED;
    ALint offset = 0;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    if (state == AL_PLAYING && _loopsLeft > 0 && offset < _lastOffset) {
        // Wrapped around: one loop fewer; the last pass ends by itself.
        --_loopsLeft;
        applyLooping();
    }
    _lastOffset = offset;
    if (state != AL_STOPPED || !_playing) {
        return;
    }
    _playing = false;
    watchEnd(false);
    alSourceRewind(_source);
    alGetError();
    if (_delegate != nullptr) {
        _delegate->audioPlayerDidFinishPlaying(this, true);
    }
}

}  // namespace standin
}  // namespace lark
