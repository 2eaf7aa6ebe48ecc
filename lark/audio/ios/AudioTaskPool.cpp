#include "lark/audio/ios/AudioTaskPool.h"

#include <system_error>
#include <utility>

#include "lark/audio/ios/AudioLog.h"

namespace lark {
namespace experimental {

AudioTaskPool::AudioTaskPool(size_t threadCount) {
    for (size_t i = 0; i < threadCount; ++i) {
        try {
            _workers.emplace_back(&AudioTaskPool::worker, this);
        } catch (const std::system_error&) {
            audioLog("E/AudioEngine (60): only %zu of %zu decoding threads started", i, threadCount);
            break;
        }
    }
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
    {
        std::lock_guard<std::mutex> guard(_lock);
        if (_stop) return;
        _tasks.push_back(std::move(task));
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
        task();
    }
}

}  // namespace experimental
}  // namespace lark
