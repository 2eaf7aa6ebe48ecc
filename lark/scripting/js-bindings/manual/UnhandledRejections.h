// UnhandledRejections: promises rejected with nobody to handle them.
//
// The engine says when a promise is rejected without a handler and when one
// is attached later. A handler often comes a little after the rejection
// (`Promise.reject(e)` then `.catch(...)`, or a job still queued attaches
// it), so a rejection is only noted here; once the queued jobs have all run
// (ScriptingCore::runPendingJobs), the promises still without a handler
// are reported, each once, and forgotten. One per engine context, made
// right after it and destroyed before it. Main thread only.
#pragma once

#include <js/GCVector.h>
#include <js/Promise.h>
#include <jsapi.h>

#include <functional>

class UnhandledRejections {
public:
    // Installs itself as the context's rejection tracker.
    explicit UnhandledRejections(JSContext* cx);
    ~UnhandledRejections();

    UnhandledRejections(const UnhandledRejections&) = delete;
    UnhandledRejections& operator=(const UnhandledRejections&) = delete;

    bool empty() const { return _pending.empty(); }

    // Hands each noted promise that is still rejected without a handler to
    // `report`, in the order they were rejected, and forgets them all.
    void reportStillUnhandled(const std::function<void(JS::HandleObject promise)>& report);

private:
    static void track(JSContext* cx, bool mutedErrors, JS::HandleObject promise,
                      JS::PromiseRejectionHandlingState state, void* data);

    JSContext* _cx;
    JS::PersistentRootedVector<JSObject*> _pending;
};
