#include "lark/audio/ios/AudioTaskPool.h"

#include <string>
#include <utility>

#include "lark/audio/ios/AudioLog.h"
#include "lark/base/CaughtWork.h"
#include "lark/base/ThreadStart.h"

namespace lark {
namespace experimental {

AudioTaskPool::AudioTaskPool(size_t threadCount) {
    for (size_t i = 0; i < threadCount; ++i) {
        std::string cause;
        if (!startWorker(&cause)) {
            audioLog("E/AudioEngine (60): only %zu of %zu decoding threads started: %s", i, threadCount,
                     cause.c_str());
            break;
        }
    }
}

bool AudioTaskPool::startWorker(std::string* cause) {
    std::thread thread;
    if (!ThreadStart::start(
            thread, "AudioEngine", [this] { worker(); }, cause)) {
        return false;
    }
    _workers.push_back(std::move(thread));
    return true;
}

AudioTaskPool::~AudioTaskPool() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> guard(_lock);
        _stop = true;
        dropped.swap(_tasks);
    }
    _wake.notify_all();
    for (std::thread& thread : _workers) {
        if (thread.joinable()) thread.join();
    }
    // Dropped tasks are destroyed here, after the workers, outside the lock.
}

void AudioTaskPool::addTask(std::function<void()> task) {
    std::string cause;
    bool workerRuns = true;
    {
        std::lock_guard<std::mutex> guard(_lock);
        if (_stop) return;
        workerRuns = !_workers.empty() || startWorker(&cause);
        if (workerRuns) _tasks.push_back(std::move(task));
    }
    if (!workerRuns) {
        // Decoded here instead: later than it would be, never lost.
        audioLog(
            "E/AudioEngine (60): no decoding thread could be started (%s); decoding on the calling thread",
            cause.c_str());
        task();
        return;
    }
    _wake.notify_one();
}

void AudioTaskPool::worker() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> guard(_lock);
            _wake.wait(guard, [this] { return _stop || !_tasks.empty(); });
            if (_stop) return;
            task = std::move(_tasks.front());
            _tasks.pop_front();
        }
        // A task that throws (an allocation failure while decoding) ends
        // there, with one line; the worker goes on with the next one.
        runCaught("AudioEngine: a decoding task", [&task] { task(); });
    }
}

}  // namespace experimental
}  // namespace lark
