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
            if (!_queue._jobs.append(saved)) {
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
    if (_next >= _jobs.length()) {
        return false;
    }
    job.set(_jobs[_next]);
    ++_next;
    if (_next == _jobs.length()) {
        _jobs.clear();
        _next = 0;
    }
    return true;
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
