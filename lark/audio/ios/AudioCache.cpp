/*
 * Decodes one sound file on a task and holds the result in one of two forms: short files go whole
 * into an OpenAL buffer, long ones get their first queue buffers filled. The state moves from
 * DECODING to READY or FAILED, and settle then answers the waiting callbacks. Play callbacks run
 * on the decoding thread, load callbacks through the scheduler on the main thread. The destructor
 * waits for the task to finish or be skipped, so the task can use the cache by plain pointer,
 * while work queued on the main thread checks the shared destroyed flag.
 */
#include "lark/audio/ios/AudioCache.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "lark/audio/ios/AudioDecoder.h"
#include "lark/audio/ios/AudioLog.h"
#include "lark/audio/ios/SoundMemory.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Scheduler.h"

namespace lark {
namespace experimental {
namespace {

unsigned int nextCacheId() {
    // Atomic, so caches made on different threads get different ids; the first is 1.
    static std::atomic<unsigned int> counter{0};
    return ++counter;
}

// Owned by every copy of a decoding task; when the last copy goes without
// the task having run (the pool was destroyed first, or there was none),
// the cache is marked skipped.
struct DecodingTicket {
    AudioCache* cache;
    std::shared_ptr<std::atomic<bool>> destroyedFlag;
    std::atomic<bool> ran{false};

    ~DecodingTicket() {
        // The cache is still there at this point: its destructor waits until this flag or
        // loadingFinished is set.
        if (!ran) cache->skipReadTask = true;
    }
};

}  // namespace

// The flag is held by shared pointer because a queued main-thread function may read it after the
// cache is gone.
AudioCache::AudioCache() : id(nextCacheId()), _destroyedFlag(std::make_shared<std::atomic<bool>>(false)) {}

AudioCache::~AudioCache() {
    *_destroyedFlag = true;
    // The destroyed flag is raised before this wait, so a running whole-file decode stops at its
    // next check. loadingFinished is set while readDataTask still holds _readMutex, so taking that
    // mutex afterwards makes sure the task has left before the members go.
    while (!loadingFinished && !skipReadTask) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    { std::lock_guard<std::mutex> waitForTask(_readMutex); }
    // OpenAL holds the samples of a whole file once it is ready; the block
    // they were decoded into is gone by then.
    if (state() == State::READY && alBufferId != INVALID_BUFFER_ID && alIsBuffer(alBufferId)) {
        alDeleteBuffers(1, &alBufferId);
    }
    // A block still held here means decodeWhole gave up after allocating it, as success frees it
    // before READY is set.
    if (pcmData != nullptr) {
        if (state() != State::READY) {
            audioLog("W/AudioCache (125): AudioCache (%p), id=%u, buffer isn't ready, state=%d\n",
                     static_cast<void*>(this), id, static_cast<int>(state()));
        }
        std::free(pcmData);
    }
    // Covers the samples of a whole file, which stay reserved while OpenAL keeps its copy.
    // Streamed files reserve nothing here.
    SoundMemory::release(_heldBytes);
    if (_queBufferFrames > 0) {
        for (char*& buffer : queBuffers) {
            std::free(buffer);
            buffer = nullptr;
        }
    }
}

std::function<void()> AudioCache::makeDecodingTask() {
    // Shared, because std::function copies its target and all copies must see the same ran flag.
    auto ticket = std::make_shared<DecodingTicket>();
    ticket->cache = this;
    ticket->destroyedFlag = _destroyedFlag;
    const unsigned int selfId = id;
    return [ticket, selfId] {
        // The exchange lets one copy through; a second run returns without touching the cache.
        if (ticket->ran.exchange(true)) return;
        if (*ticket->destroyedFlag) {
            // Nothing will set loadingFinished on this path, so this is what lets the waiting
            // destructor go on.
            ticket->cache->skipReadTask = true;
            return;
        }
        ticket->cache->readDataTask(selfId);
    };
}

void AudioCache::readDataTask(unsigned int /*selfId*/) {
    std::lock_guard<std::mutex> whileDecoding(_readMutex);
    _state = State::DECODING;
    AudioDecoder decoder;
    // If the file does not open, the state stays DECODING and settle turns it into FAILED.
    if (decoder.openFile(fileFullPath.c_str())) {
        const uint32_t frames = decoder.totalFrameCount();
        const uint32_t bytesPerFrame = decoder.frameBytes();
        const uint32_t rate = decoder.sampleRate();
        format = decoder.channelCount() > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        sampleRate = static_cast<int>(rate);
        // For example, 88200 frames at 44100 per second last 2 seconds.
        duration = static_cast<float>(frames) / static_cast<float>(rate);
        totalFrames = frames;
        const float step = static_cast<float>(rate) * QUEUE_BUFFER_SECONDS;
        // 64 bits: a long file's byte count must not wrap below the limit.
        if (static_cast<uint64_t>(frames) * bytesPerFrame > PCM_CACHE_LIMIT) {
            // The results of both decode functions are not needed here: settle judges success by
            // whether the state is READY.
            decodeStream(decoder, bytesPerFrame, step);
        } else {
            decodeWhole(decoder, bytesPerFrame, step);
        }
    }
    decoder.closeFile();
    settle();
}

bool AudioCache::decodeStream(AudioDecoder& decoder, uint32_t bytesPerFrame, float step) {
    // The fraction is cut off, so a very low sample rate can give 0 frames, which is refused
    // below.
    _queBufferFrames = static_cast<uint32_t>(step);
    if (_queBufferFrames == 0) {
        audioLog("E/AudioCache (266): (_queBufferFrames == 0) failed, message: _queBufferFrames == 0");
        return false;
    }
    const size_t bytes = static_cast<size_t>(_queBufferFrames) * bytesPerFrame;
    for (int i = 0; i < QUEUE_BUFFER_COUNT; ++i) {
        queBuffers[i] = static_cast<char*>(std::calloc(1, bytes));
        if (queBuffers[i] == nullptr) {
            audioLog("E/AudioCache (272): %s: out of memory for %zu bytes\n",
                     "void lark::experimental::AudioCache::readDataTask(unsigned int)", bytes);
            return false;
        }
        queBufferSizes[i] = static_cast<int>(bytes);
        // The buffers are filled one after another from the start of the file, so their index
        // order is play order.
        decoder.readFramesPadded(_queBufferFrames, queBuffers[i]);
    }
    // Set after the last buffer is filled, because from here on queuePlayCallback answers at once.
    // The waiting callbacks are run by settle.
    _state = State::READY;
    return true;
}

bool AudioCache::decodeWhole(AudioDecoder& decoder, uint32_t bytesPerFrame, float step) {
    const uint32_t frames = totalFrames;
    // Reads go in pieces of about three queue buffers, no larger than the file. The minimum of 1
    // matters for a stated length of 0, where a request for no frames would end the search for
    // extra ones at once.
    uint32_t chunk = static_cast<uint32_t>(step * 3);
    if (chunk > frames) chunk = frames;
    if (chunk == 0) chunk = 1;

    // Frames beyond the stated length are kept, up to the whole-file limit.
    if (!decoder.seek(frames)) {
        audioLog(
            "E/AudioCache (175): (!decoder.seek(totalFrames)) failed, message: AudioDecoder::seek(%u) "
            "error\n",
            frames);
        return false;
    }
    // Cannot go below zero, since readDataTask comes here only if the stated frames fit the limit.
    // With a limit of 1000 bytes, 4 bytes per frame and 200 frames, 50 more may follow.
    const uint32_t extraLimit = PCM_CACHE_LIMIT / bytesPerFrame - frames;
    std::vector<char> extra;
    uint32_t extraFrames = 0;
    std::vector<char> piece(static_cast<size_t>(chunk) * bytesPerFrame);
    for (;;) {
        const uint32_t got = decoder.readFrames(chunk, piece.data());
        if (got == 0) break;
        if (extraFrames + got > extraLimit) {
            audioLog("W/AudioCache (190): %s: frames beyond %u dropped from %s\n",
                     "void lark::experimental::AudioCache::readDataTask(unsigned int)", frames + extraLimit,
                     printableName(fileFullPath).c_str());
            break;
        }
        extra.insert(extra.end(), piece.data(), piece.data() + static_cast<size_t>(got) * bytesPerFrame);
        extraFrames += got;
    }
    // From here totalFrames counts the extra frames while the local frames keeps the stated
    // length. With 1000 stated and 20 extra, the block holds 1020, the extra ones are copied in at
    // frame 1000, and the loop below decodes frames 0 to 999.
    if (extraFrames > 0) totalFrames = frames + extraFrames;
    if (!decoder.seek(0)) {
        audioLog("E/AudioCache (207): (!decoder.seek(0)) failed, message: AudioDecoder::seek(0) failed!");
        return false;
    }
    const size_t blockBytes = static_cast<size_t>(totalFrames) * bytesPerFrame;
    if (!SoundMemory::reserve(blockBytes, fileFullPath)) return false;
    // Noted before the allocation, so the destructor gives the reservation back even if calloc
    // fails.
    _heldBytes = blockBytes;
    pcmData = static_cast<char*>(std::calloc(1, blockBytes));
    if (pcmData == nullptr) {
        audioLog("E/AudioCache (213): %s: out of memory for %zu bytes\n",
                 "void lark::experimental::AudioCache::readDataTask(unsigned int)", blockBytes);
        return false;
    }
    if (extraFrames > 0)
        std::memcpy(pcmData + static_cast<size_t>(frames) * bytesPerFrame, extra.data(), extra.size());

    // Reading the error also clears it, so the check below sees only what alGenBuffers did.
    alGetError();
    alGenBuffers(1, &alBufferId);
    const ALenum generated = alGetError();
    if (generated != AL_NO_ERROR) {
        // Keeps settle and the destructor from deleting a buffer that was never made.
        alBufferId = INVALID_BUFFER_ID;
        audioLog("E/AudioCache (220): %s: attaching audio to buffer fail: %x\n",
                 "void lark::experimental::AudioCache::readDataTask(unsigned int)", generated);
        return false;
    }
    // OpenAL copies the samples, so the whole file is decoded before the
    // buffer is filled; a short sound takes a few milliseconds.
    while (!isDestroyed() && framesRead < frames) {
        const uint32_t remaining = frames - framesRead;
        const uint32_t want = remaining < chunk ? remaining : chunk;
        const uint32_t got =
            decoder.readFrames(want, pcmData + static_cast<size_t>(framesRead) * bytesPerFrame);
        if (got == 0) break;
        framesRead += got;
    }
    // Returning without READY leaves the OpenAL buffer to settle, which deletes it.
    if (isDestroyed()) return false;
    if (framesRead < frames) {
        // The file ended before its stated length: it changed while being
        // read, or its header lies. Failing beats playing silence.
        audioLog("E/AudioCache (232): %s: decoded %u of %u frames of %s\n",
                 "void lark::experimental::AudioCache::readDataTask(unsigned int)", framesRead.load(), frames,
                 printableName(fileFullPath).c_str());
        return false;
    }
    // The extra frames were already decoded and copied, and are counted only after the check
    // against the stated length.
    framesRead += extraFrames;
    alGetError();
    alBufferData(alBufferId, format, pcmData, static_cast<ALsizei>(blockBytes), sampleRate);
    const ALenum filled = alGetError();
    if (filled != AL_NO_ERROR) {
        audioLog("E/AudioCache (220): %s: attaching audio to buffer fail: %x\n",
                 "void lark::experimental::AudioCache::readDataTask(unsigned int)", filled);
        return false;
    }
    // OpenAL keeps its own copy: the block is not kept twice.
    std::free(pcmData);
    pcmData = nullptr;
    if (isDestroyed()) return false;
    // Must come before the callbacks run: a callback queued in between is then either still in the
    // list or answered directly.
    _state = State::READY;
    runPlayCallbacks();
    return true;
}

void AudioCache::settle() {
    // The final state comes first, so that a callback queued from now on is
    // answered at once and none waits for a run that already happened.
    if (state() != State::READY) {
        _state = State::FAILED;
        if (alBufferId != INVALID_BUFFER_ID) {
            // The destructor deletes the buffer only in state READY, so a failed load has to give
            // it back here.
            if (alIsBuffer(alBufferId)) alDeleteBuffers(1, &alBufferId);
            alBufferId = INVALID_BUFFER_ID;
        }
    }
    // For streamed and failed files this is the first run. After decodeWhole succeeded the list
    // was already emptied, so no callback runs twice.
    runPlayCallbacks();
    invokingLoadCallbacks();
    // Comes last, because it allows a waiting destructor to proceed.
    loadingFinished = true;
}

void AudioCache::queuePlayCallback(const std::function<void()>& callback) {
    // The state is read under the same mutex that runPlayCallbacks takes, so a callback cannot
    // slip in after the last run. The mutex is not recursive and is held during the call: a
    // callback must not queue another one on the same cache.
    std::lock_guard<std::mutex> guard(_playCallbackMutex);
    switch (state()) {
        case State::NOT_LOADED:
        case State::DECODING:
            _playCallbacks.push_back(callback);
            break;
        case State::READY:
        case State::FAILED:
            callback();
            break;
        default:
            audioLog("E/AudioCache (322): Invalid state: %d\n", static_cast<int>(state()));
            break;
    }
}

void AudioCache::queueLoadCallback(const std::function<void(bool)>& callback) {
    // The load list has no lock. It is emptied on the main thread, so callbacks must be queued
    // from there too.
    switch (state()) {
        case State::NOT_LOADED:
        case State::DECODING:
            _loadCallbacks.push_back(callback);
            break;
        case State::READY:
            callback(true);
            break;
        case State::FAILED:
            callback(false);
            break;
        default:
            audioLog("E/AudioCache (356): Invalid state: %d\n", static_cast<int>(state()));
            break;
    }
}

void AudioCache::runPlayCallbacks() {
    std::lock_guard<std::mutex> guard(_playCallbackMutex);
    for (const auto& callback : _playCallbacks) callback();
    _playCallbacks.clear();
}

void AudioCache::invokingLoadCallbacks() {
    // Without a scheduler the load callbacks are not called at all.
    if (isDestroyed() || scheduler == nullptr) return;
    std::shared_ptr<std::atomic<bool>> destroyed = _destroyedFlag;
    scheduler->performFunctionInMainThread([this, destroyed] {
        // The function may run long after it was queued, so the copied flag is checked before any
        // member is touched.
        if (*destroyed) return;
        const bool ready = state() == State::READY;
        std::vector<std::function<void(bool)>> callbacks;
        // The loop works on a local list, so a callback may queue more or even destroy the cache
        // without disturbing it.
        callbacks.swap(_loadCallbacks);
        for (const auto& callback : callbacks) callback(ready);
    });
}

}  // namespace experimental
}  // namespace lark
