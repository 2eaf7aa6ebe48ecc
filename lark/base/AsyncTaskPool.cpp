#include "lark/base/AsyncTaskPool.h"

#include <utility>

#include "lark/base/CaughtWork.h"
#include "lark/base/Log.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/ThreadStart.h"

namespace lark {

namespace {
// Tasks may be added from any thread, so the singleton pointer is guarded;
// the pool itself is deleted outside the lock, because joining the workers
// can take as long as their running tasks.
std::mutex s_instanceMutex;
AsyncTaskPool* s_instance = nullptr;

bool isValidType(AsyncTaskPool::TaskType type) {
    const int index = static_cast<int>(type);
    return index >= 0 && index < static_cast<int>(AsyncTaskPool::TaskType::TASK_MAX_TYPE);
}
}  // namespace

AsyncTaskPool* AsyncTaskPool::getInstance() {
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (s_instance == nullptr) {
        s_instance = new AsyncTaskPool();
    }
    return s_instance;
}

void AsyncTaskPool::destroyInstance() {
    AsyncTaskPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_instanceMutex);
        pool = s_instance;
        s_instance = nullptr;
    }
    delete pool;
}

void AsyncTaskPool::stopTasks(TaskType type) {
    if (!isValidType(type)) {
        log("AsyncTaskPool::stopTasks: no task queue %d", static_cast<int>(type));
        return;
    }
    _threadTasks[static_cast<int>(type)].clear();
}

void AsyncTaskPool::enqueue(TaskType type, TaskCallBack callback, void* callbackParam,
                            std::function<void()> task) {
    if (!isValidType(type)) {
        log("AsyncTaskPool::enqueue: no task queue %d; the task is dropped", static_cast<int>(type));
        return;
    }
    if (!task) {
        log("AsyncTaskPool::enqueue: the task is empty; it is dropped");
        return;
    }
    if (!callback) {
        log("AsyncTaskPool::enqueue: the task has no completion callback");
    }
    _threadTasks[static_cast<int>(type)].enqueue(std::move(callback), callbackParam, std::move(task));
}

AsyncTaskPool::ThreadTasks::ThreadTasks() {
    // Refused now, it is tried again with the first task.
    startWorker(nullptr);
}

bool AsyncTaskPool::ThreadTasks::startWorker(std::string* cause) {
    if (_thread.joinable()) {
        return true;
    }
    return ThreadStart::start(
        _thread, "AsyncTaskPool", [this] { run(); }, cause);
}

AsyncTaskPool::ThreadTasks::~ThreadTasks() {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stop = true;
        _tasks = {};
        _taskCallBacks = {};
    }
    _condition.notify_all();
    if (_thread.joinable()) {
        _thread.join();
    }
}

void AsyncTaskPool::ThreadTasks::enqueue(TaskCallBack callback, void* callbackParam,
                                         std::function<void()> task) {
    std::string cause;
    bool workerRuns = false;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop) {
            return;
        }
        workerRuns = startWorker(&cause);
        if (workerRuns) {
            _tasks.push(std::move(task));
            _taskCallBacks.push(AsyncTaskCallBack{std::move(callback), callbackParam});
        }
    }
    if (!workerRuns) {
        // The work is still done, on the adding thread, and completes as any
        // other: later than it would, never lost.
        log("AsyncTaskPool: cannot start a worker thread (%s); the task runs on the thread that added it",
            cause.c_str());
        runNow(AsyncTaskCallBack{std::move(callback), callbackParam}, std::move(task));
        return;
    }
    _condition.notify_one();
}

void AsyncTaskPool::ThreadTasks::clear() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    _tasks = {};
    _taskCallBacks = {};
}

void AsyncTaskPool::ThreadTasks::run() {
    for (;;) {
        std::function<void()> task;
        AsyncTaskCallBack completion;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
            if (_stop && _tasks.empty()) {
                return;
            }
            task = std::move(_tasks.front());
            _tasks.pop();
            completion = std::move(_taskCallBacks.front());
            _taskCallBacks.pop();
        }

        runNow(std::move(completion), std::move(task));
    }
}

void AsyncTaskPool::ThreadTasks::runNow(AsyncTaskCallBack completion, std::function<void()> task) {
    // A task that throws (an allocation failure) ends there, with one
    // line; its completion still comes, so that nothing waits for it for
    // ever, and the worker goes on with the next task.
    runCaught("AsyncTaskPool: a task", [&task] { task(); });
    if (completion.callback) {
        // The posted function holds its own copies: it may run after the
        // pool is gone.
        runCaught("AsyncTaskPool: handing back a task's completion", [&completion] {
            MainThreadQueue::post(
                [completion = std::move(completion)] { completion.callback(completion.callbackParam); },
                "AsyncTaskPool");
        });
    }
}

}  // namespace lark
