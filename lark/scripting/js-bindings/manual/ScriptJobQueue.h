// ScriptJobQueue: where the engine queues the work that follows a settled
// promise (a `then` reaction, the rest of an `async` function after an
// `await`).
//
// SpiderMonkey queues those jobs and leaves running them to the embedding;
// without a queue the first reaction faults. This one only keeps them, in
// the order they came: the script host takes them one by one and runs each
// as it calls any script (ScriptingCore::runPendingJobs), so each job is
// watched, refused in a stopped turn and reported like every other call.
// Jobs still queued when the context goes are dropped without running.
// One per engine context, made right after it and destroyed before it.
// Main thread only.
#pragma once

#include <js/GCVector.h>
#include <js/Promise.h>
#include <jsapi.h>

#include <cstddef>
#include <functional>

class ScriptJobQueue final : public JS::JobQueue {
public:
    // Installs itself as the context's queue. `runAll` runs every queued
    // job (the host's drain); the engine asks for it only when a debugger
    // interrupts script, which this system never does.
    ScriptJobQueue(JSContext* cx, std::function<void()> runAll);
    ~ScriptJobQueue() override;

    ScriptJobQueue(const ScriptJobQueue&) = delete;
    ScriptJobQueue& operator=(const ScriptJobQueue&) = delete;

    // Takes the oldest job; false when none is queued.
    bool takeNext(JS::MutableHandleObject job);
    std::size_t pendingCount() const { return _jobs.length() - _next; }

    // --- JS::JobQueue ---------------------------------------------------
    JSObject* getIncumbentGlobal(JSContext* cx) override;
    bool enqueuePromiseJob(JSContext* cx, JS::HandleObject promise, JS::HandleObject job,
                           JS::HandleObject allocationSite, JS::HandleObject incumbentGlobal) override;
    void runJobs(JSContext* cx) override;
    bool empty() const override { return pendingCount() == 0; }

private:
    class SavedJobs;

    js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext* cx) override;

    JSContext* _cx;
    std::function<void()> _runAll;
    // Jobs before _next were taken; the vector empties when all are.
    JS::PersistentRootedVector<JSObject*> _jobs;
    std::size_t _next = 0;
};
