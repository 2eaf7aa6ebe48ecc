#include "lark/audio/ios/standin/SoundFilePlayer.h"

#include <chrono>
#include <cmath>

#include "lark/audio/ios/AudioDecoder.h"
#include "lark/base/Log.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ThreadStart.h"
#include "lark/base/Timer.h"

namespace lark {
namespace standin {

namespace {

const char* const kWatchKey = "SoundFilePlayer.end";
// How often the player's thread looks at the ring: well within the
// half second one buffer plays.
constexpr auto kRefillPeriod = std::chrono::milliseconds(40);

}  // namespace

SoundFilePlayer::SoundFilePlayer(const std::string& path, std::string* error) {
    error->clear();
    _context = alcGetCurrentContext();
    if (_context == nullptr) {
        *error = "no audio output";
        return;
    }
    _decoder = std::make_unique<experimental::AudioDecoder>();
    if (!_decoder->openFile(path.c_str())) {
        _decoder.reset();
        *error = "cannot read " + printableName(path);
        return;
    }
    _frameBytes = _decoder->frameBytes();
    _frequency = static_cast<ALsizei>(_decoder->sampleRate());
    _frames = _decoder->totalFrameCount();
    _format = _decoder->channelCount() > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    _chunkFrames = static_cast<uint32_t>(_frequency * kBufferSeconds);
    if (_chunkFrames == 0) _chunkFrames = 1;
    _chunk.resize(static_cast<size_t>(_chunkFrames) * _frameBytes);

    alGetError();
    alGenBuffers(kBufferCount, _buffers);
    if (alGetError() != AL_NO_ERROR) {
        for (ALuint& buffer : _buffers) buffer = 0;
        _decoder.reset();
        *error = "OpenAL refused " + printableName(path);
        return;
    }
    alGenSources(1, &_source);
    if (alGetError() != AL_NO_ERROR) {
        _source = 0;
        alDeleteBuffers(kBufferCount, _buffers);
        alGetError();
        _decoder.reset();
        *error = "OpenAL refused " + printableName(path);
        return;
    }
    // Music is not placed in space.
    alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(_source, AL_LOOPING, AL_FALSE);
    alGetError();
    for (ALuint buffer : _buffers) _free.push_back(buffer);
    std::lock_guard<std::mutex> guard(_mutex);
    restartAtLocked(0);
}

SoundFilePlayer::~SoundFilePlayer() {
    {
        std::lock_guard<std::mutex> guard(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
    watchEnd(false);
    if (_source != 0) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
        alDeleteBuffers(kBufferCount, _buffers);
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
    bool playing = false;
    {
        std::lock_guard<std::mutex> guard(_mutex);
        _loopsLeft = _numberOfLoops;
        if (_finished) {
            // Ended and not yet told: from the start, as after the end.
            _finished = false;
            restartAtLocked(0);
        } else if (_queued.empty()) {
            restartAtLocked(_nextFrame);
        }
        // A new pass may loop where the last one had ended.
        if (_dataEnded && _loopsLeft != 0) _dataEnded = false;
        serviceLocked();
        alSourcePlay(_source);
        playing = alGetError() == AL_NO_ERROR;
        _playing = playing;
    }
    if (playing) startThread();
    _wake.notify_all();
    watchEnd(playing);
    return playing;
}

void SoundFilePlayer::pause() {
    if (_source == 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(_mutex);
        alSourcePause(_source);
        alGetError();
        _playing = false;
    }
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
    std::lock_guard<std::mutex> guard(_mutex);
    if (!_playing) {
        return false;
    }
    // Stopped with nothing more to queue is the end, seen before the
    // per-frame check tells the delegate; stopped before it, the ring ran
    // dry and is about to go on.
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || !_dataEnded;
}

double SoundFilePlayer::duration() const {
    return _frequency > 0 ? double(_frames) / _frequency : 0.0;
}

double SoundFilePlayer::currentTime() const {
    if (_source == 0 || _frequency <= 0) {
        return 0.0;
    }
    std::lock_guard<std::mutex> guard(_mutex);
    return positionLocked();
}

void SoundFilePlayer::setCurrentTime(double seconds) {
    if (_source == 0 || _frames == 0) {
        return;
    }
    double frame = seconds * _frequency;
    frame = !(frame >= 0.0) ? 0.0 : (frame >= _frames ? _frames - 1 : frame);
    std::lock_guard<std::mutex> guard(_mutex);
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    _finished = false;
    restartAtLocked(static_cast<uint32_t>(frame));
    if (state == AL_PLAYING) alSourcePlay(_source);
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
    std::lock_guard<std::mutex> guard(_mutex);
    _numberOfLoops = loops;
    _loopsLeft = loops;
    if (_dataEnded && _loopsLeft != 0) _dataEnded = false;
}

void SoundFilePlayer::startThread() {
    if (_thread.joinable()) return;
    std::string cause;
    // A body that throws ends the thread; the per-frame check goes on
    // refilling the ring as long as frames come.
    if (!ThreadStart::start(
            _thread, "SoundFilePlayer", [this] { streamLoop(); },
            [](const char* why) {
                log("SoundFilePlayer: the streaming thread stopped (%s); the music is refilled once a frame",
                    why);
            },
            &cause)) {
        log("SoundFilePlayer: cannot start a streaming thread (%s); the music is refilled once a frame",
            cause.c_str());
    }
}

void SoundFilePlayer::streamLoop() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_quit) {
        if (_playing) {
            _wake.wait_for(lock, kRefillPeriod, [this] { return _quit; });
        } else {
            _wake.wait(lock, [this] { return _quit || _playing; });
        }
        if (_quit) break;
        serviceLocked();
    }
}

void SoundFilePlayer::serviceLocked() {
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !_queued.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) break;
        _queued.pop_front();
        _free.push_back(buffer);
    }
    while (!_free.empty() && !_dataEnded) {
        if (!queueNextLocked()) break;
    }
    if (!_playing) return;
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return;
    if (!_queued.empty()) {
        // Ran dry before the end (the refills fell behind): on again.
        alSourcePlay(_source);
        alGetError();
    } else if (_dataEnded) {
        _playing = false;
        _finished = true;
    }
}

bool SoundFilePlayer::queueNextLocked() {
    // A whole buffer, across the file's end when it loops: a short loop
    // still keeps the ring's seconds queued.
    const uint32_t start = _nextFrame;
    const long loopsBefore = _loopsLeft;
    uint32_t filled = 0;
    while (filled < _chunkFrames) {
        const uint32_t got = _decoder->readFrames(_chunkFrames - filled,
                                                  _chunk.data() + static_cast<size_t>(filled) * _frameBytes);
        if (got > 0) {
            filled += got;
            _nextFrame += got;
            continue;
        }
        // The end of one pass; a pass of no frames would never end.
        if (_loopsLeft != 0 && _nextFrame > 0 && _decoder->seek(0)) {
            _passFrames = _nextFrame;
            if (_loopsLeft > 0) --_loopsLeft;
            _nextFrame = 0;
            continue;
        }
        _dataEnded = true;
        break;
    }
    if (filled == 0) {
        return false;
    }
    const ALuint buffer = _free.back();
    alGetError();
    alBufferData(buffer, _format, _chunk.data(), static_cast<ALsizei>(filled * _frameBytes), _frequency);
    alSourceQueueBuffers(_source, 1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        // No context (an interruption): the frames are read again later.
        _decoder->seek(start);
        _nextFrame = start;
        _loopsLeft = loopsBefore;
        _dataEnded = false;
        return false;
    }
    _free.pop_back();
    _queued.push_back(Queued{buffer, start, filled});
    return true;
}

void SoundFilePlayer::restartAtLocked(uint32_t frame) {
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
    alGetError();
    for (const Queued& queued : _queued) _free.push_back(queued.buffer);
    _queued.clear();
    _decoder->seek(frame);
    _nextFrame = frame;
    _dataEnded = false;
    while (!_free.empty() && queueNextLocked()) {
    }
    // Back to the initial state: the next play starts at the ring's front.
    alSourceRewind(_source);
    alGetError();
}

double SoundFilePlayer::positionLocked() const {
    if (_queued.empty()) {
        return double(_nextFrame) / _frequency;
    }
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    uint32_t left = offset > 0 ? static_cast<uint32_t>(offset) : 0;
    uint64_t frame = 0;
    bool found = false;
    for (const Queued& queued : _queued) {
        if (left < queued.frames) {
            frame = uint64_t{queued.start} + left;
            found = true;
            break;
        }
        left -= queued.frames;
    }
    if (!found) frame = uint64_t{_queued.back().start} + _queued.back().frames;
    // A buffer that runs across the file's end goes on from its start.
    if (_passFrames > 0 && frame >= _passFrames) frame = (frame - _passFrames) % _passFrames;
    return double(frame) / _frequency;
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
    {
        std::lock_guard<std::mutex> guard(_mutex);
        serviceLocked();
        if (!_finished) {
            return;
        }
        _finished = false;
        restartAtLocked(0);
    }
    watchEnd(false);
    if (_delegate != nullptr) {
        _delegate->audioPlayerDidFinishPlaying(this, true);
    }
}

}  // namespace standin
}  // namespace lark
