#include "lark/base/AsyncTaskPool.h"

#include <utility>

#include "lark/base/Log.h"
#include "lark/base/MainThreadQueue.h"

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
    _thread = std::thread([this] { run(); });
}

AsyncTaskPool::ThreadTasks::~ThreadTasks() {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stop = true;
        _tasks = {};
        _taskCallBacks = {};
    }
    _condition.notify_all();
    _thread.join();
}

void AsyncTaskPool::ThreadTasks::enqueue(TaskCallBack callback, void* callbackParam,
                                         std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop) {
            return;
        }
        _tasks.push(std::move(task));
        _taskCallBacks.push(AsyncTaskCallBack{std::move(callback), callbackParam});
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

        task();

        if (completion.callback) {
            // The posted function holds its own copies: it may run after the
            // pool is gone.
            MainThreadQueue::post(
                [completion = std::move(completion)] { completion.callback(completion.callbackParam); },
                "AsyncTaskPool");
        }
    }
}

}  // namespace lark
