#include "lark/scripting/js-bindings/manual/ScriptJobQueue.h"

#include <js/GlobalObject.h>
#include <js/UniquePtr.h>

#include <utility>

// What a debugger interruption sets aside: the jobs queued so far, put back
// in front of the queue once the interruption is over.
class ScriptJobQueue::SavedJobs final : public JS::JobQueue::SavedJobQueue {
public:
    SavedJobs(JSContext* cx, ScriptJobQueue& queue) : _queue(queue), _saved(cx) {}

    bool take() {
        JS::RootedObject job(_queue._cx);
        while (_queue.takeNext(&job)) {
            if (!_saved.append(job)) {
                return false;
            }
        }
        return true;
    }

    ~SavedJobs() override {
        // Whatever the interruption queued and left goes after them.
        JS::RootedObject job(_queue._cx);
        while (_queue.takeNext(&job)) {
            if (!_saved.append(job)) {
                break;
            }
        }
        for (JSObject* saved : _saved) {
            job = saved;
            if (!_queue._jobs.append(job)) {
                break;
            }
        }
    }

private:
    ScriptJobQueue& _queue;
    JS::PersistentRootedVector<JSObject*> _saved;
};

ScriptJobQueue::ScriptJobQueue(JSContext* cx, std::function<void()> runAll)
    : _cx(cx), _runAll(std::move(runAll)), _jobs(cx) {
    JS::SetJobQueue(cx, this);
}

ScriptJobQueue::~ScriptJobQueue() {
    JS::SetJobQueue(_cx, nullptr);
}

bool ScriptJobQueue::takeNext(JS::MutableHandleObject job) {
    // A slot that could not be read (out of memory) is passed over.
    job.set(nullptr);
    while (job == nullptr && _next < _jobs.length()) {
        job.set(_jobs.at(_next));
        // The job is the caller's now: the queue keeps nothing of it alive.
        _jobs.letGo(_next);
        ++_next;
    }
    if (job == nullptr) {
        _jobs.clear();
        _next = 0;
        return false;
    }
    if (_next == _jobs.length()) {
        _jobs.clear();
        _next = 0;
    } else {
        compact();
    }
    return true;
}

void ScriptJobQueue::compact() {
    // Below this many taken slots moving the waiting ones costs more than
    // the slots are worth.
    constexpr std::size_t kFewestSlotsGivenBack = 64;
    if (_next < kFewestSlotsGivenBack || _next < pendingCount()) {
        return;
    }
    _jobs.keepFrom(_next, [](JS::HandleObject) { return true; });
    _next = 0;
}

JSObject* ScriptJobQueue::getIncumbentGlobal(JSContext* cx) {
    return JS::CurrentGlobalOrNull(cx);
}

bool ScriptJobQueue::enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job,
                                       JS::HandleObject, JS::HandleObject) {
    if (!_jobs.append(job)) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    return true;
}

void ScriptJobQueue::runJobs(JSContext*) {
    if (_runAll) {
        _runAll();
    }
}

js::UniquePtr<JS::JobQueue::SavedJobQueue> ScriptJobQueue::saveJobQueue(JSContext* cx) {
    auto saved = js::MakeUnique<SavedJobs>(cx, *this);
    if (saved == nullptr || !saved->take()) {
        JS_ReportOutOfMemory(cx);
        return nullptr;
    }
    return saved;
}
