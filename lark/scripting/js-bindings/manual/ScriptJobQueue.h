// ScriptJobQueue: where the engine queues the work that follows a settled
// promise (a `then` reaction, the rest of an `async` function after an
// `await`).
//
// SpiderMonkey queues those jobs and leaves running them to the embedding;
// without a queue the first reaction faults. This one only keeps them, in
// the order they came: the script host takes them one by one and runs each
// as it calls any script (ScriptingCore::runPendingJobs), so each job is
// watched, refused in a stopped turn and reported like every other call.
// A job taken is let go at once: chains of reactions that keep the queue
// from ever emptying (two `await` loops taking turns) hold only the jobs
// still waiting, not every job they ran. Jobs still queued when the
// context goes are dropped without running.
// One per engine context, made right after it and destroyed before it.
// Main thread only.
#pragma once

#include <js/Promise.h>
#include <jsapi.h>

#include <cstddef>
#include <functional>

#include "lark/scripting/js-bindings/manual/ScriptObjectList.h"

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
    // Slots the queue holds, the taken ones not yet given back included
    // (tests: it stays near pendingCount however many jobs ran).
    std::size_t heldCount() const { return _jobs.length(); }

    // --- JS::JobQueue ---------------------------------------------------
    JSObject* getIncumbentGlobal(JSContext* cx) override;
    bool enqueuePromiseJob(JSContext* cx, JS::HandleObject promise, JS::HandleObject job,
                           JS::HandleObject allocationSite, JS::HandleObject incumbentGlobal) override;
    void runJobs(JSContext* cx) override;
    bool empty() const override { return pendingCount() == 0; }

private:
    class SavedJobs;

    js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext* cx) override;
    // Gives back the slots of the jobs taken once they are as many as the
    // jobs still waiting (and a few): each job is moved at most once on
    // average, so taking stays constant time.
    void compact();

    JSContext* _cx;
    std::function<void()> _runAll;
    // Jobs before _next were taken (their slots let go); the list empties
    // when all are, and gives back the taken slots now and then. Held in a
    // script array: however many jobs wait, a collection of young objects
    // does not walk them.
    ScriptObjectList _jobs;
    std::size_t _next = 0;
};
