// ScriptingCore: promise jobs, run where the script stack is empty, and the
// rejections nobody handled.
#include <js/CallAndConstruct.h>
#include <js/Exception.h>
#include <js/GCAPI.h>
#include <js/HeapAPI.h>
#include <js/Promise.h>

#include "lark/scripting/js-bindings/manual/ScriptJobQueue.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/scripting/js-bindings/manual/UnhandledRejections.h"

std::size_t ScriptingCore::pendingJobCount() const {
    return _jobs != nullptr ? _jobs->pendingCount() : 0;
}

std::size_t ScriptingCore::heldJobSlots() const {
    return _jobs != nullptr ? _jobs->heldCount() : 0;
}

std::size_t ScriptingCore::notedRejections() const {
    return _rejections != nullptr ? _rejections->notedCount() : 0;
}

void ScriptingCore::runPendingJobs() {
    // Where no script runs: the collector may take its turn now when what
    // the script objects hold (their natives' sizes told to it) calls for
    // one, not only when script allocates.
    if (_cx != nullptr && entryDepth() == 0 && !JS::RuntimeHeapIsBusy()) {
        JS_MaybeGC(_cx);
    }
    if (_cx == nullptr || _global == nullptr || _jobs == nullptr || _runningJobs || entryDepth() > 0 ||
        _scriptTurnStopped || (_jobs->empty() && _rejections->empty())) {
        return;
    }
    // Only where no entry is open: every script that might still handle
    // what the jobs do has returned.
    const ScriptEntry entry("promise jobs");
    if (!entry.ok()) {
        return;
    }
    JSAutoRealm realm(_cx, *_global);
    _runningJobs = true;
    JS::RootedObject job(_cx);
    JS::RootedValue function(_cx);
    JS::RootedValue ignored(_cx);
    // A job the watchdog stops ends the turn; the rest wait for the next.
    while (_jobs != nullptr && !_scriptTurnStopped && _jobs->takeNext(&job)) {
        function.setObject(*job);
        callFunction(JS::UndefinedHandleValue, function, JS::HandleValueArray::empty(), &ignored);
    }
    _turnStoppedInPromiseJob = _scriptTurnStopped;
    _runningJobs = false;
    // A rejection is told once every job that could still handle it has run.
    if (_jobs != nullptr && _jobs->empty() && !_scriptTurnStopped) {
        _rejections->reportStillUnhandled(
            [this](JS::HandleObject promise) { reportUnhandledRejection(_cx, promise); });
    }
}

void ScriptingCore::reportUnhandledRejection(JSContext* cx, JS::HandleObject promise) {
    JS::RootedValue reason(cx, JS::GetPromiseResult(promise));
    // An error carries its own stack; any other reason takes the place the
    // promise was rejected at, else where it was made.
    JS::RootedObject stack(cx);
    if (reason.isObject()) {
        JS::RootedObject thrown(cx, &reason.toObject());
        stack = JS::ExceptionStackOrNull(thrown);
    }
    if (stack == nullptr) {
        stack = JS::GetPromiseResolutionSite(promise);
    }
    if (stack == nullptr) {
        stack = JS::GetPromiseAllocationSite(promise);
    }
    JS::ExceptionStack rejected(cx, reason, stack);
    reportThrownValue(cx, rejected, "unhandled promise rejection: ", nullptr);
}
