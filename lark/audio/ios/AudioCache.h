// The decoded sound of one file for the OpenAL engine. Its decoding task
// runs on a thread of the audio task pool. PCM of at most PCM_CACHE_LIMIT
// bytes is decoded whole and copied into one OpenAL buffer; a larger file
// streams: the cache pre-decodes three 0.1 s queue buffers and each player
// streams the rest itself. Waiting players (play callbacks) run when
// decoding settles; preload callbacks (load callbacks) run on the main
// thread.
//
// Fields that the decoding thread writes and the main thread reads are
// atomic; callbacks and the task share the destroyed flag, which outlives
// the cache.
#pragma once

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lark {
class Scheduler;

namespace experimental {

class AudioDecoder;

class AudioCache {
public:
    enum class State : int {
        NOT_LOADED = 0,
        DECODING = 1,
        READY = 2,
        FAILED = 3,
    };

    static constexpr uint32_t PCM_CACHE_LIMIT = 1048576;
    static constexpr int QUEUE_BUFFER_COUNT = 3;
    static constexpr float QUEUE_BUFFER_SECONDS = 0.1f;
    static constexpr ALuint INVALID_BUFFER_ID = 0xFFFFFFFF;

    AudioCache();
    // Waits for a decoding task that started or was dropped, then frees
    // everything.
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // Task pool thread.
    void readDataTask(unsigned int selfId);
    // Main thread: runs now when decoding has settled, else keeps it.
    void queuePlayCallback(const std::function<void()>& callback);
    void queueLoadCallback(const std::function<void(bool)>& callback);

    // The task that decodes this cache, for the task pool. A task that is
    // dropped without running marks the cache skipped, so that its
    // destruction never waits for it.
    std::function<void()> makeDecodingTask();

    State state() const { return _state.load(); }
    bool isStreaming() const { return _queBufferFrames > 0; }
    bool isDestroyed() const { return *_destroyedFlag; }

    ALenum format = -1;
    int sampleRate = 0;
    float duration = 0.0f;
    uint32_t totalFrames = 0;
    std::atomic<uint32_t> framesRead{0};
    ALuint alBufferId = INVALID_BUFFER_ID;
    char* pcmData = nullptr;
    char* queBuffers[QUEUE_BUFFER_COUNT] = {nullptr, nullptr, nullptr};
    int queBufferSizes[QUEUE_BUFFER_COUNT] = {0, 0, 0};
    uint32_t _queBufferFrames = 0;
    std::string fileFullPath;
    // Where the load callbacks go; set by the back end before decoding.
    Scheduler* scheduler = nullptr;
    const unsigned int id;
    std::atomic<bool> loadingFinished{false};
    std::atomic<bool> skipReadTask{false};

private:
    void runPlayCallbacks();
    void invokingLoadCallbacks();
    // The steps of readDataTask; false when decoding failed.
    bool decodeStream(AudioDecoder& decoder, uint32_t bytesPerFrame, float step);
    bool decodeWhole(AudioDecoder& decoder, uint32_t bytesPerFrame, float step);
    void settle();

    std::mutex _playCallbackMutex;
    std::vector<std::function<void()>> _playCallbacks;
    std::vector<std::function<void(bool)>> _loadCallbacks;
    std::mutex _readMutex;
    std::atomic<State> _state{State::NOT_LOADED};
    std::shared_ptr<std::atomic<bool>> _destroyedFlag;
    // What the decoded samples hold against the sound memory limits.
    uint64_t _heldBytes = 0;
};

}  // namespace experimental
}  // namespace lark
