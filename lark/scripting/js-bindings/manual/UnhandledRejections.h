// UnhandledRejections: promises rejected with nobody to handle them.
//
// The engine says when a promise is rejected without a handler and when one
// is attached later. A handler often comes a little after the rejection
// (`Promise.reject(e)` then `.catch(...)`, or a job still queued attaches
// it), so a rejection is only noted here; once the queued jobs have all run
// (ScriptingCore::runPendingJobs), the promises still without a handler
// are reported, each once, and forgotten. A handler attached later only
// marks its promise handled (the engine keeps the mark): the notes are
// swept of handled promises when they have doubled since the last sweep, so
// handling any number of rejections in one turn (`Promise.all` of many
// rejected promises) stays linear in their number. The rejections of a turn
// the script time limit stopped are forgotten unreported
// (forgetAll): the scripts that would have handled them never ran, and the
// stop has been reported. One per engine context, made right after it and
// destroyed before it. Main thread only.
#pragma once

#include <js/Promise.h>
#include <jsapi.h>

#include <cstddef>
#include <functional>

#include "lark/scripting/js-bindings/manual/ScriptObjectList.h"

class UnhandledRejections {
public:
    // Installs itself as the context's rejection tracker.
    explicit UnhandledRejections(JSContext* cx);
    ~UnhandledRejections();

    UnhandledRejections(const UnhandledRejections&) = delete;
    UnhandledRejections& operator=(const UnhandledRejections&) = delete;

    bool empty() const { return _pending.empty(); }
    // Promises noted and not yet reported or swept (tests).
    std::size_t notedCount() const { return _pending.length(); }

    // Hands each noted promise that is still rejected without a handler to
    // `report`, in the order they were rejected, and forgets them all.
    void reportStillUnhandled(const std::function<void(JS::HandleObject promise)>& report);
    // Forgets every noted promise without reporting it.
    void forgetAll();

private:
    static void track(JSContext* cx, bool mutedErrors, JS::HandleObject promise,
                      JS::PromiseRejectionHandlingState state, void* data);
    void note(JS::HandleObject promise);
    // Drops the notes of promises handled since.
    void sweepHandled();

    JSContext* _cx;
    // In a script array: many notes cost a collection of young objects
    // nothing.
    ScriptObjectList _pending;
    // The next sweep comes when this many promises are noted.
    std::size_t _sweepAt;
    bool _reporting = false;
};
