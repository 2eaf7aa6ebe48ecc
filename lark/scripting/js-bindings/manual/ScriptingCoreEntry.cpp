// ScriptingCore: the one entry into script from native code, the thread
// script belongs to, and the probe that tells Ref whether script runs.
#include <js/HeapAPI.h>

#include "lark/base/Log.h"
#include "lark/base/RefDestruction.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// Set on the thread that made a script context (a restart makes the next
// one there too): the engine's context belongs to that thread alone, and
// what scripts handed over is let go there even after the context ends.
thread_local bool t_hostThread = false;

// Entries open on this thread; only the host's thread opens any.
thread_local int t_entryDepth = 0;

// Whether script runs on the host's thread right now: an entry is open (the
// engine called a script function, read a script value, ran a file, a text
// or a job; every binding script calls runs inside one), or the collector
// is at work (its finalizers release natives). Asked by Ref whenever an
// object's last reference goes there: while it answers yes, the object
// waits for the frame's drain, since the native code that called into
// script may still be using it. No stack walk: a bound native the engine
// runs with no script frame (a getter, a valueOf) is inside its entry too.
bool scriptRunsOnHostThread() {
    if (t_entryDepth > 0) {
        return true;
    }
    ScriptingCore* host = ScriptingCore::existingInstance();
    return host != nullptr && host->getGlobalContext() != nullptr && JS::RuntimeHeapIsBusy();
}

}  // namespace

void ScriptingCore::becomeHostThread() {
    t_hostThread = true;
    lark::Ref::setScriptActivityProbe(&scriptRunsOnHostThread);
}

bool ScriptingCore::isHostThread() {
    return t_hostThread;
}

int ScriptingCore::entryDepth() {
    return t_entryDepth;
}

bool ScriptingCore::refusedOnOtherThread(const char* what) {
    // Decided by this thread's own mark alone: the host may be destroyed or
    // rebuilt on its thread meanwhile (a restart), so it is not read here.
    if (t_hostThread) {
        return false;
    }
    lark::log(
        "ScriptingCore: %s on a thread other than the script's was refused: scripts run on the main thread",
        what != nullptr ? what : "a call into script");
    return true;
}

ScriptingCore::ScriptEntry::ScriptEntry(const char* what, Kind kind) {
    if (refusedOnOtherThread(what)) {
        return;
    }
    ScriptingCore* host = existingInstance();
    if (host == nullptr || host->getGlobalContext() == nullptr) {
        return;
    }
    if (kind == Kind::kScript && host->_bookkeepingEntries == 0 && lark::refDestructionUnderWay()) {
        lark::log(
            "ScriptingCore: %s was refused: an engine object is being destroyed, and no script runs "
            "from its destructor",
            what != nullptr ? what : "a call into script");
        return;
    }
    _host = host;
    _bookkeeping = kind == Kind::kBookkeeping;
    if (_bookkeeping) {
        ++host->_bookkeepingEntries;
    }
    ++t_entryDepth;
}

ScriptingCore::ScriptEntry::~ScriptEntry() {
    if (_host == nullptr) {
        return;
    }
    const int depth = t_entryDepth--;
    // A host destroyed while the entry was open (the end of the run) is not
    // touched again.
    if (existingInstance() != _host) {
        return;
    }
    if (_bookkeeping) {
        --_host->_bookkeepingEntries;
    }
    // A mark raised at this depth or deeper ends with the entry.
    if (_host->_callingFromScriptDepth >= depth) {
        _host->_callingFromScriptDepth = -1;
    }
    if (t_entryDepth == 0) {
        _host->runPendingJobs();
    }
}

JSContext* ScriptingCore::ScriptEntry::cx() const {
    return _host != nullptr ? _host->getGlobalContext() : nullptr;
}

void ScriptingCore::setCallingFromScript(bool calling) {
    _callingFromScriptDepth = calling ? t_entryDepth : -1;
}

bool ScriptingCore::isCallingFromScript() {
    return _callingFromScriptDepth >= 0 && _callingFromScriptDepth == t_entryDepth;
}

ScriptingCore::NativeStepForScript::NativeStepForScript() {
    if (ScriptingCore* host = existingInstance()) {
        host->setCallingFromScript(true);
    }
}

ScriptingCore::NativeStepForScript::~NativeStepForScript() {
    if (ScriptingCore* host = existingInstance()) {
        host->setCallingFromScript(false);
    }
}
