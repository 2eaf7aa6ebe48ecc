/*
 * Drives one source, either from a single buffer that holds the whole sound or from three queued
 * buffers that a thread keeps refilling. play2d runs on a decoding thread, streamBuffers on its
 * own thread, and seeking, looping and shutdown come from the main thread. They meet in
 * _destroyed, which tells the others to stop, in _playMutex, which covers a start, and in
 * _wakeMutex with its condition, on which the stream thread sleeps.
 */
#include "lark/audio/ios/AudioPlayer.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lark/audio/ios/AudioCache.h"
#include "lark/audio/ios/AudioDecoder.h"
#include "lark/audio/ios/AudioLog.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ThreadStart.h"

namespace lark {
namespace experimental {
namespace {

unsigned int nextPlayerId() {
    static std::atomic<unsigned int> counter{0};
    return ++counter;
}

void sleepMilliseconds(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

AudioPlayer::AudioPlayer() : id(nextPlayerId()) {}

AudioPlayer::~AudioPlayer() {
    shutdown();
    // Possible only after shutdown has detached the buffers, since OpenAL refuses to delete a
    // buffer still in use.
    if (streaming) alDeleteBuffers(3, _bufferIds);
}

bool AudioPlayer::play2d() {
    // Held for the whole start, so that shutdown can wait for it to end.
    std::lock_guard<std::mutex> whilePlaying(_playMutex);
    const bool started = start();
    if (!started) removeRequested = true;
    return started;
}

bool AudioPlayer::start() {
    if (cache == nullptr || cache->state() != AudioCache::State::READY) {
        audioLog("E/AudioPlayer (157): alBuffer isn't ready for play!");
        return false;
    }
    alGetError();
    // The source may come from an earlier instance, so its buffer, pitch, gain and looping are all
    // set anew.
    alSourcei(alSource, AL_BUFFER, 0);
    alSourcef(alSource, AL_PITCH, 1.0f);
    alSourcef(alSource, AL_GAIN, volume);
    // Stays off for a stream, where it would repeat the queued buffers; refill does the looping
    // there.
    alSourcei(alSource, AL_LOOPING, AL_FALSE);
    if (!cache->isStreaming()) {
        if (loop) alSourcei(alSource, AL_LOOPING, AL_TRUE);
    } else {
        alGenBuffers(3, _bufferIds);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            audioLog("E/AudioPlayer (188): %s:alGenBuffers error code:%x\n",
                     "bool lark::experimental::AudioPlayer::play2d()", error);
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            alBufferData(_bufferIds[i], cache->format, cache->queBuffers[i], cache->queBufferSizes[i],
                         cache->sampleRate);
        }
        streaming = true;
    }
    {
        std::lock_guard<std::mutex> wake(_wakeMutex);
        // Either this sees the flag and nothing starts, or shutdown, which sets the flag first and
        // then waits for _playMutex, stops what was started here.
        if (_destroyed) return false;
        if (streaming) {
            alSourceQueueBuffers(alSource, 3, _bufferIds);
            // The stream goes on right after the three pre-decoded buffers.
            const uint32_t firstFrame = cache->_queBufferFrames * 3;
            auto* thread = new std::thread();
            std::string cause;
            if (!ThreadStart::start(
                    *thread, "AudioPlayer", [this, firstFrame] { streamBuffers(firstFrame); }, &cause)) {
                delete thread;
                audioLog("E/AudioPlayer (203): %s: stream thread could not start: %s\n",
                         "bool lark::experimental::AudioPlayer::play2d()", cause.c_str());
                // Takes the three buffers off the source again, as no thread will refill them.
                alSourcei(alSource, AL_BUFFER, 0);
                return false;
            }
            _streamThread = thread;
        } else {
            alSourcei(alSource, AL_BUFFER, static_cast<ALint>(cache->alBufferId));
        }
        alSourcePlay(alSource);
    }
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        audioLog("E/AudioPlayer (217): %s:alSourcePlay error code:%x\n",
                 "bool lark::experimental::AudioPlayer::play2d()", error);
        return false;
    }
    // Set last, once the source plays: until then the engine stores settings or refuses calls, and
    // the poll does not take the player as ended.
    ready = true;
    return true;
}

void AudioPlayer::streamBuffers(uint32_t firstFrame) {
    AudioDecoder decoder;
    bool opened = decoder.openFile(cache->fileFullPath.c_str());
    // The file may have been replaced since the cache read it: a stream of
    // another shape would not fit the queued buffers.
    if (opened && (static_cast<int>(decoder.sampleRate()) != cache->sampleRate ||
                   (decoder.channelCount() > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16) != cache->format)) {
        audioLog("E/AudioPlayer (232): %s: %s changed its format while streaming\n",
                 "void lark::experimental::AudioPlayer::streamBuffers(unsigned int)",
                 printableName(cache->fileFullPath).c_str());
        opened = false;
    }
    if (opened) {
        const uint32_t chunkFrames = cache->_queBufferFrames;
        std::vector<char> chunk(static_cast<size_t>(chunkFrames) * decoder.frameBytes());
        // With 22050 frames in a buffer, for example, the stream takes over at frame 66150.
        if (firstFrame != 0) decoder.seek(firstFrame);
        bool ended = false;
        while (!_destroyed && !ended) {
            ALint state = 0;
            alGetSourcei(alSource, AL_SOURCE_STATE, &state);
            // A paused source uses up no buffers, so the thread just waits for the next round.
            if (state == AL_PLAYING) {
                ALint processed = 0;
                alGetSourcei(alSource, AL_BUFFERS_PROCESSED, &processed);
                while (processed-- > 0 && !ended) {
                    ended = !refill(decoder, chunk.data(), chunkFrames);
                }
            }
            std::unique_lock<std::mutex> wake(_wakeMutex);
            if (_destroyed || ended) break;
            // Sleeps for at most 75 ms, or less when shutdown notifies.
            _wakeCondition.wait_for(wake, std::chrono::milliseconds(75));
        }
    }
    decoder.closeFile();
    _streamThreadExited = true;
}

// Reads the next chunk and swaps it into the oldest played buffer. False means that no frame was
// left; the queue is then untouched, plays out and stops the source, which the poll sees as the
// end.
bool AudioPlayer::refill(AudioDecoder& decoder, char* chunk, uint32_t chunkFrames) {
    if (_timeDirty.exchange(false)) {
        // A seek asked for by seekStream replaces the usual step: 2.5 s at 44100 Hz goes to frame
        // 110250.
        decoder.seek(static_cast<uint32_t>(currentTime * static_cast<float>(decoder.sampleRate())));
    } else {
        float time = currentTime + AudioCache::QUEUE_BUFFER_SECONDS;
        if (time > cache->duration) time = loop ? 0.0f : cache->duration;
        currentTime = time;
    }
    uint32_t got = decoder.readFramesPadded(chunkFrames, chunk);
    // If a chunk of 22050 frames gets only 6050 before the end, the other 16000 come from the
    // start of the file.
    if (got < chunkFrames && loop) {
        // Wrap inside the buffer: the start follows the last frame with no
        // silence between them.
        uint32_t again = 0;
        if (decoder.seek(0)) {
            again = decoder.readFramesPadded(chunkFrames - got,
                                             chunk + static_cast<size_t>(got) * decoder.frameBytes());
        }
        if (again == 0) {
            // Neither the end nor the start gave a frame: the file can no
            // longer be read. Ending beats looping on silence.
            if (got == 0) return false;
        }
        got += again;
    } else if (got == 0) {
        return false;
    }
    ALuint buffer = 0;
    alSourceUnqueueBuffers(alSource, 1, &buffer);
    // Uploads the full chunk length even when fewer frames were read, so it relies on
    // readFramesPadded to fill the rest.
    alBufferData(buffer, cache->format, chunk, static_cast<ALsizei>(chunkFrames * decoder.frameBytes()),
                 static_cast<ALsizei>(decoder.sampleRate()));
    alSourceQueueBuffers(alSource, 1, &buffer);
    return true;
}

// Works once; later calls, such as the one from the destructor, return at once. It waits for the
// decoding, then for a start under way, then for the stream thread, and only then touches the
// source, so nobody else is using it.
void AudioPlayer::shutdown() {
    if (_destroyed.exchange(true)) return;
    if (cache != nullptr && cache->state() != AudioCache::State::NOT_LOADED) {
        while (!cache->loadingFinished) sleepMilliseconds(5);
    }
    { std::lock_guard<std::mutex> waitForStart(_playMutex); }
    if (streaming && _streamThread != nullptr) {
        while (!_streamThreadExited) {
            // Repeated until the thread is out, because a notice sent just before it begins to
            // wait would be lost.
            _wakeCondition.notify_all();
            sleepMilliseconds(5);
        }
        if (_streamThread->joinable()) _streamThread->join();
        delete _streamThread;
        _streamThread = nullptr;
    }
    alSourceStop(alSource);
    // Detaching frees the buffers for deletion and leaves the source empty for its next user.
    alSourcei(alSource, AL_BUFFER, 0);
    removeRequested = true;
    ready = false;
}

// Accepts times from 0 up to, but not including, the duration. The time is stored before the flag,
// which the next refill picks up; buffers already queued are still heard first.
bool AudioPlayer::seekStream(float seconds) {
    if (seconds >= 0.0f && !_destroyed && cache != nullptr && seconds < cache->duration) {
        currentTime = seconds;
        _timeDirty = true;
        return true;
    }
    return false;
}

bool AudioPlayer::setStreamLoop(bool value) {
    if (_destroyed) return false;
    // Read at each refill, so a change made near the end counts only if the last chunk has not
    // been read yet.
    loop = value;
    return true;
}

}  // namespace experimental
}  // namespace lark
