// The audio engine's decoding threads: a fixed number of workers taking
// tasks from one first-in-first-out queue. Destruction stops and joins the
// workers; tasks still queued are destroyed without running. When the
// system refuses every worker, each task added tries to start one, and
// runs on the adding thread when that is refused too.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lark {
namespace experimental {

class AudioTaskPool {
public:
    explicit AudioTaskPool(size_t threadCount = 4);
    ~AudioTaskPool();
    AudioTaskPool(const AudioTaskPool&) = delete;
    AudioTaskPool& operator=(const AudioTaskPool&) = delete;

    // Any thread.
    void addTask(std::function<void()> task);
    size_t threadCount() const { return _workers.size(); }

private:
    // Adds a worker; false, with the cause, when the system refuses it.
    bool startWorker(std::string* cause);
    void worker();

    std::vector<std::thread> _workers;
    std::deque<std::function<void()>> _tasks;
    std::mutex _lock;
    std::condition_variable _wake;
    bool _stop = false;
};

}  // namespace experimental
}  // namespace lark
