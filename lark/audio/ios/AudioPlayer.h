// One playing instance of the OpenAL engine on one source. A file decoded
// whole plays from its cache's buffer; a streaming file queues three
// buffers and a thread of the player's own refills each one as OpenAL
// finishes it. play2d runs on the main thread or on a decoding thread;
// shutdown runs on the main thread and returns only when nothing can touch
// the player any more (its stream thread joined).
#pragma once

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace lark {
namespace experimental {

class AudioCache;
class AudioDecoder;

class AudioPlayer {
public:
    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool play2d();
    void shutdown();
    bool seekStream(float seconds);
    float streamPosition() const { return currentTime; }
    bool setStreamLoop(bool value);

    AudioCache* cache = nullptr;
    std::atomic<float> volume{1.0f};
    std::atomic<bool> loop{false};
    std::function<void(int, const std::string&)> finishCallback;
    std::atomic<bool> removeRequested{false};
    std::atomic<bool> ready{false};
    ALuint alSource = 0;
    std::atomic<float> currentTime{0.0f};
    bool streaming = false;
    const unsigned int id;

    bool streamThreadExited() const { return _streamThreadExited; }

private:
    bool start();
    void streamBuffers(uint32_t firstFrame);
    // Refills one processed buffer; false at the end of the file or when
    // the file can no longer be read.
    bool refill(AudioDecoder& decoder, char* chunk, uint32_t chunkFrames);

    std::atomic<bool> _destroyed{false};
    ALuint _bufferIds[3] = {0, 0, 0};
    std::thread* _streamThread = nullptr;
    std::condition_variable _wakeCondition;
    std::mutex _wakeMutex;
    std::atomic<bool> _timeDirty{false};
    std::atomic<bool> _streamThreadExited{false};
    std::mutex _playMutex;
};

}  // namespace experimental
}  // namespace lark
