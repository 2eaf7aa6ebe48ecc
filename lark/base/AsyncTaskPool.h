// Three worker threads for blocking work, each with its own task queue.
//
// A task runs on the worker of its queue; its completion callback then runs
// on the main thread, in a later update of the director's scheduler (reached
// through MainThreadQueue, which the director installs; without it the
// callback is dropped with a log line). Tasks of one queue run one at a time
// in the order they were added; the three queues run in parallel, so slow
// work of one kind never delays another. Tasks may be added from any thread.
// A worker the system refuses to start is tried again with each task added;
// meanwhile its tasks run on the thread that adds them (one log line each).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <thread>

#include "lark/base/PlainNative.h"

namespace lark {

class AsyncTaskPool : public PlainNative {
public:
    enum class TaskType : int {
        TASK_IO = 0,
        TASK_NETWORK = 1,
        TASK_OTHER = 2,
        TASK_MAX_TYPE = 3,
    };

    // Runs on the main thread with the opaque pointer given with the task.
    using TaskCallBack = std::function<void(void*)>;

    // One queue and its worker. The two queues always have the same length:
    // element i of one belongs to element i of the other.
    class ThreadTasks {
    public:
        // Starts the worker (see the note on refusals above).
        ThreadTasks();
        // Drops the waiting tasks and their callbacks, waits for the running
        // task to finish and joins the worker.
        ~ThreadTasks();

        // A task added while the queue is being destroyed is dropped: neither
        // it nor its callback ever runs.
        void enqueue(TaskCallBack callback, void* callbackParam, std::function<void()> task);
        // Drops every waiting task and callback; the running task finishes
        // and its callback is still delivered. New tasks are accepted.
        void clear();

        ThreadTasks(const ThreadTasks&) = delete;
        ThreadTasks& operator=(const ThreadTasks&) = delete;

    private:
        struct AsyncTaskCallBack {
            TaskCallBack callback;
            void* callbackParam = nullptr;
        };

        // True when the worker runs; tries to start it otherwise.
        bool startWorker(std::string* cause);
        void run();
        void runNow(AsyncTaskCallBack completion, std::function<void()> task);

        std::thread _thread;
        std::queue<std::function<void()>> _tasks;
        std::queue<AsyncTaskCallBack> _taskCallBacks;
        std::mutex _queueMutex;
        std::condition_variable _condition;
        bool _stop = false;
    };

    // The first call creates the pool and starts its three workers.
    static AsyncTaskPool* getInstance();
    // Stops and joins the workers (last queue first) and frees the pool;
    // completions already handed to the scheduler still run.
    static void destroyInstance();

    // Drops the waiting tasks of one queue. A type outside the three queues
    // is ignored.
    void stopTasks(TaskType type);

    // Adds a task to a queue. The callback must be set; a task without one
    // still runs, and nothing is delivered for it.
    void enqueue(TaskType type, TaskCallBack callback, void* callbackParam, std::function<void()> task);

    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

private:
    AsyncTaskPool() = default;
    ~AsyncTaskPool() = default;

    static constexpr std::size_t kQueueCount = static_cast<std::size_t>(TaskType::TASK_MAX_TYPE);

    // Destroyed from the last to the first.
    ThreadTasks _threadTasks[kQueueCount];
};

}  // namespace lark
