// ScriptingCore: the single host of the embedded JavaScript engine.
//
// It owns the engine context and the one global object, runs the module
// registrations that install the engine's script API, loads script files
// (a ".jsc" sibling holding a compiled stencil wins over the source), keeps
// compiled scripts in a cache keyed by path, and rebuilds everything when
// the scripts ask for a restart. Installed as the engine's script engine it
// also carries node, component, action and touch events into scripts
// (ScriptingCoreEvents.cpp). Main thread only.
//
// Collections move objects: the host never keeps a raw JSObject* across a
// call that can collect. Script objects bound to natives live in
// JSNativeProxy records (NativeProxy.h); everything else is a
// JS::PersistentRooted owned by the host and released with it.
#pragma once

#include <js/Exception.h>
#include <jsapi.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scripting/js-bindings/manual/ScriptErrorLog.h"
#include "lark/scripting/js-bindings/manual/ScriptPlace.h"

namespace lark {
class ActionTween;
class Event;
class Node;
class Touch;
class Ref;
}  // namespace lark

class ProxyRegistry;
class ScriptJobQueue;
class UnhandledRejections;
struct JSTypeClass;
struct ScriptLifecycleStep;

// A module registration: installs script API into the global object.
using JSRegistrationFunction = void (*)(JSContext* cx, JS::HandleObject global);

// What the host needs of the application above it: a restart ends by
// launching the application again, scripts ask which platform runs them, and
// a script's close() ends the process with the status the run has earned
// (the client says why on its last line first). The client installs these;
// without them a restart only rebuilds the engine, the platform reads as 0
// and close() ends with status 0.
struct ScriptHostApplication {
    std::function<void()> relaunch;
    std::function<int()> targetPlatform;
    // Initialised: an application made before it came may leave it out.
    std::function<int()> closeStatus = nullptr;
};

class ScriptingCore : public lark::ScriptEngineProtocol {
public:
    // Created on first use; null when it cannot be allocated.
    static ScriptingCore* getInstance();
    // The host when one exists; never makes one.
    static ScriptingCore* existingInstance();
    // Deletes the host (through the engine manager when it is installed
    // there, which owns it then).
    static void destroyInstance();
    // Whether the caller runs on the thread that made the script context:
    // script is entered only there. refusedOnOtherThread says so in one line,
    // naming `what` was refused, when the host is alive and the caller is
    // elsewhere (a worker running a native callback made from a script
    // function).
    static bool isHostThread();
    static bool refusedOnOtherThread(const char* what);

    // The one way into script from native code. Whatever may run script
    // opens an entry before it reads anything: a call, a script file or
    // text, a promise job, and the engine's own reads of script values (a
    // method looked up, an override checked, a getter, the valueOf or
    // toString a conversion of a returned value runs). On the thread that
    // made the context, with a live context, the entry counts the depth:
    // while any entry is open no engine object is deleted on that thread
    // (Ref::deletionsHeld asks the depth, and the collector, through the
    // probe the host installs), so a bound native run by the engine with no
    // script frame (a getter that is a binding) is covered as well as
    // script itself. The engine's "calling from script" mark belongs to the
    // depth at which it was raised. When the outermost entry closes, the
    // promise jobs its scripts queued run. On another thread the entry is
    // refused with one line naming `what`, without reading the host; ok()
    // is false then and the caller reads nothing. No script runs from a
    // destructor (lark::refDestructionUnderWay): the hook would reach an object
    // whose destruction has begun, so such an entry is refused with one line
    // too, except for the engine's own bookkeeping (the native-reference
    // graph a dying callback unlinks itself from), which reaches no engine
    // object.
    class ScriptEntry {
    public:
        enum class Kind { kScript, kBookkeeping };
        explicit ScriptEntry(const char* what, Kind kind = Kind::kScript);
        ~ScriptEntry();
        bool ok() const { return _host != nullptr; }
        ScriptingCore* host() const { return _host; }
        JSContext* cx() const;
        ScriptEntry(const ScriptEntry&) = delete;
        ScriptEntry& operator=(const ScriptEntry&) = delete;

    private:
        ScriptingCore* _host = nullptr;
        bool _bookkeeping = false;
    };
    // Entries open now on the host's thread (0 elsewhere).
    static int entryDepth();

    ~ScriptingCore() override;

    // --- start-up and loading -------------------------------------------
    void addRegistrationCallback(JSRegistrationFunction callback);
    void start();
    void createRuntimeAndGlobal();
    void releaseEngine();
    void restartEngine();
    bool isLive() const { return _live; }

    // The two points of every start (a restart's too) where the client
    // steps in: the context and global exist and no script has run yet
    // ("script/jsb_prepare.js" is next), and that script has run and the
    // registrations are next. The client attaches and beats its script
    // watchdog there.
    enum class StartStep { kBeforePrepareScript, kBeforeRegistrations };
    void setStartObserver(std::function<void(StartStep step)> observer) {
        _startObserver = std::move(observer);
    }

    void setApplication(ScriptHostApplication application) { _application = std::move(application); }
    const ScriptHostApplication& getApplication() const { return _application; }

    bool runScriptFile(const std::string& path);
    bool runScriptFile(const std::string& path, JS::HandleObject global, JSContext* cx = nullptr);
    bool runScriptFileWithResult(const std::string& path, JS::MutableHandleValue result);
    bool runScriptFileWithResult(const std::string& path, JS::HandleObject global, JSContext* cx,
                                 JS::MutableHandleValue result);
    // The cached or newly compiled script, or null. The script stays rooted
    // by the cache until cleanScript or release.
    JSScript* compileScript(const std::string& path, JS::HandleObject global, JSContext* cx = nullptr);
    JSScript* findCompiledScript(const std::string& path);
    void cleanScript(const std::string& path);
    bool evaluateScript(const std::string& source, JS::MutableHandleValue result, JSContext* cx,
                        JS::HandleObject global);
    bool evaluateString(const std::string& source);

    // Reports the context's pending exception through reportScriptError (and
    // clears it); false when none was pending. An error that no script frame
    // placed (raised as the engine entered a script function) takes the
    // place `fallback` gives, asked only then.
    static bool reportPendingException(JSContext* cx, const std::function<ScriptPlace()>& fallback = nullptr);
    static void reportScriptError(JSContext* cx, JSErrorReport* report);
    // Where uncaught errors are printed (throttled) and observed.
    ScriptErrorLog& errorLog() { return _errorLog; }
    // Whether "script/jsb_prepare.js" ran to its end at the last start (and
    // was not stopped on the way).
    bool prepareScriptRan() const { return _prepareScriptRan; }

    std::chrono::steady_clock::time_point getEngineStartTime() const { return _engineStartTime; }

    // --- the script turn ------------------------------------------------
    // A turn is the script work of one turn of the client's run loop (the
    // boot scripts are the first). When the watchdog stops a runaway, the
    // rest of its turn runs no script: every path into script (the calls
    // below, script files and texts) refuses with false until the next
    // turn begins, so a native that called the runaway (a dispatcher, a
    // listener list, require) cannot go on calling script, and the script
    // that called the native is stopped in turn (ScriptWatchdog). The calls
    // refused meanwhile are counted, and the count is logged when the next
    // turn begins. Releasing the engine also ends the stop.
    void stopScriptTurn() { _scriptTurnStopped = true; }
    void beginScriptTurn();
    bool isScriptTurnStopped() const { return _scriptTurnStopped; }
    // Whether the stop came in a promise job (runPendingJobs), after the
    // script that queued it had returned: that script itself ran to its
    // end. Cleared with the stop.
    bool wasTurnStoppedInPromiseJob() const { return _scriptTurnStopped && _turnStoppedInPromiseJob; }
    // True (and counted) while the turn is stopped: a path into script
    // outside the host asks this before it runs any.
    bool refusedInStoppedTurn();

    // The one way native code calls a script function: in the global's
    // realm, with `thisValue` as this. False (result undefined) when the
    // turn is stopped or the call failed; a throw is reported, and an error
    // without a script place takes the function's own place, else
    // `registeredAt` (where a wrapper was handed the function), else that of
    // the `this` object's script class.
    bool callFunction(JS::HandleValue thisValue, JS::HandleValue function, const JS::HandleValueArray& args,
                      JS::MutableHandleValue result, const ScriptPlace& registeredAt = ScriptPlace());

    // --- promise jobs ---------------------------------------------------
    // Runs the jobs that settled promises queued (`then` reactions, the
    // rest of an `async` function after an `await`), oldest first, with
    // those they queue in turn, each through callFunction (watched,
    // reported); then reports, once each, the promises left rejected with
    // no handler. Only where no script is running: every call into script
    // from native code (callFunction, script files and texts) ends with it,
    // and the director asks before it draws each frame, so a reaction made
    // in a frame runs in that frame. A stopped turn runs none: the jobs
    // left wait for the next turn, and the rejections noted up to the stop
    // are forgotten when the next turn begins (the scripts that would have
    // handled them were stopped; the stop is what is reported). Jobs still
    // queued when the context goes (release, restart) are dropped without
    // running.
    void runPendingJobs() override;
    std::size_t pendingJobCount() const;
    // Tests: what the job queue and the rejection notes hold.
    std::size_t heldJobSlots() const;
    std::size_t notedRejections() const;

    JSContext* getGlobalContext() const { return _cx; }
    JSRuntime* getRuntime() const;
    JSObject* getGlobalObject() const;

    // --- the engine's script-engine interface ---------------------------
    lark::ScriptType scriptType() override { return lark::kScriptTypeJavascript; }
    void registerNativeRef(lark::Ref* owner, lark::Ref* target) override;
    void registerRootNativeRef(lark::Ref* target) override;
    void unregisterNativeRef(lark::Ref* owner, lark::Ref* target) override;
    void unregisterRootNativeRef(lark::Ref* target) override;
    void unregisterChildNativeRefs(lark::Node* node) override;
    void unregisterAllNativeRefs(lark::Ref* owner) override;
    void onNativeObjectDestroyed(lark::Ref* object) override;
    void onPlainObjectDestroyed(const void* object) override;
    int sendScriptEvent(lark::ScriptEventRecord* event) override;
    // The mark a binding raises before it runs a node's or component's own
    // step for script: it holds for the entry depth it was raised at only,
    // so neither the script a nested entry runs nor anything after that
    // entry closes sees it.
    void setCallingFromScript(bool calling) override;
    bool isCallingFromScript() override;
    // Raises the mark for one native step a binding runs for script and
    // lowers it when the step returns, whether or not the step consumed it
    // (a native that sends no event leaves no stale mark behind).
    class NativeStepForScript {
    public:
        NativeStepForScript();
        ~NativeStepForScript();
        NativeStepForScript(const NativeStepForScript&) = delete;
        NativeStepForScript& operator=(const NativeStepForScript&) = delete;
    };
    bool passConfigToScript(int type, const std::string& text) override;
    void rootScriptObjectOf(lark::Ref* object) override;
    void unrootScriptObjectOf(lark::Ref* object) override;
    void garbageCollect() override;

    // The one path by which native code calls a script method: calls
    // owner.name(args) through callFunction when the owner has such a
    // property that is not undefined; false (result undefined) otherwise or
    // when the call threw (the error is reported; `registeredAt` as there).
    bool callFunctionOfOwner(JS::HandleValue owner, const char* name, const JS::HandleValueArray& args,
                             JS::MutableHandleValue result, const ScriptPlace& registeredAt = ScriptPlace());
    bool callFunctionOfOwner(JS::HandleValue owner, const char* name, const JS::HandleValueArray& args,
                             const ScriptPlace& registeredAt = ScriptPlace());
    bool isMethodOverriddenInScript(JS::HandleObject object, const char* name, JSNative nativeDefault);
    // The native bindings of overridable methods ("onEnter", "onExit",
    // "onEnterTransitionDidFinish", "onExitTransitionDidStart", "cleanup",
    // "update"): a script object whose method is that native has not
    // overridden it. The bindings that define them register them here.
    void setNativeDefault(const char* method, JSNative native);
    JSNative nativeDefault(const char* method) const;
    // Told by those bindings that a node's own life-cycle step ran for a
    // script override: when the override throws afterwards, the event still
    // counts as handled, so the node does not run the step a second time.
    void noteLifecycleStepRan(void* native);

    int dispatchNodeEvent(lark::ScriptEventRecord* event);
    int dispatchComponentEvent(lark::ScriptEventRecord* event);
    // An action's step: the action's own script `update` when it has one;
    // for a tween, else its target's script `updateTweenAction` (value,
    // key), when the target's script object has one of its own.
    int dispatchActionEvent(lark::ScriptEventRecord* event);
    bool dispatchTouchEvent(void* listener, int kind, lark::Touch* touch, lark::Event* event);
    bool dispatchTouchEvent(void* listener, int kind, lark::Touch* touch, lark::Event* event,
                            JS::MutableHandleValue result);
    bool dispatchTouchesEvent(void* listener, int kind, const std::vector<lark::Touch*>& touches,
                              lark::Event* event);
    bool dispatchTouchesEvent(void* listener, int kind, const std::vector<lark::Touch*>& touches,
                              lark::Event* event, JS::MutableHandleValue result);
    bool dispatchMouseEvent(void* listener, int kind, lark::Event* event);
    bool dispatchKeyboardEvent(void* listener, int keyCode, bool pressed, lark::Event* event);
    // Widgets are passed as Refs: each is wrapped with its own dynamic class.
    bool dispatchFocusEvent(void* listener, lark::Ref* losing, lark::Ref* getting);
    bool dispatchTouchesToDelegate(int kind, const std::vector<lark::Touch*>& touches,
                                   JS::HandleObject delegate);
    bool dispatchTouchToDelegate(int kind, lark::Touch* touch, JS::HandleObject delegate);
    bool dispatchTouchToDelegate(int kind, lark::Touch* touch, JS::HandleObject delegate,
                                 JS::MutableHandleValue result);

    // Script schedules of a node's script object; the schedule wrappers
    // install these (the table lives with them).
    struct ScheduleHooks {
        std::function<void(JSObject* target)> resume;
        std::function<void(JSObject* target)> pause;
        std::function<void(JSObject* target)> cancel;
    };
    void setScheduleHooks(ScheduleHooks hooks) { _scheduleHooks = std::move(hooks); }
    // Called with the script object of a bound native that dies: schedules
    // a node never cleaned up go with it.
    void setNativeDeathHook(std::function<void(JSObject* object)> hook) {
        _nativeDeathHook = std::move(hook);
    }

    // Module state tied to the engine context (tables keyed by script
    // objects) empties itself here, first thing before the context goes.
    void addContextTeardown(std::function<void()> teardown) {
        _contextTeardowns.push_back(std::move(teardown));
    }

    // --- binding state (NativeProxy.h, type classes) --------------------
    // Null while no context exists.
    ProxyRegistry* proxyRegistry() { return _proxies.get(); }
    // The type class of a native's dynamic type name, else of the declared
    // name, else null.
    JSTypeClass* findTypeClass(const std::string& dynamicName, const std::string& declaredName = "");
    // Registers unless the name is present (the first registration wins);
    // returns the registered one.
    JSTypeClass* registerTypeClass(const std::string& typeName, const JSClass* jsClass,
                                   JS::HandleObject proto, JS::HandleObject parentProto);

    JSObject* getFinalizing() const { return _finalizing; }
    void setFinalizing(JSObject* object) { _finalizing = object; }

    ScriptingCore(const ScriptingCore&) = delete;
    ScriptingCore& operator=(const ScriptingCore&) = delete;

private:
    ScriptingCore();
    // Marks the calling thread as script's and installs the probe there.
    static void becomeHostThread();
    void constructionBody();
    void notifyStart(StartStep step);
    // Reports a thrown value with the stack it came from as an uncaught
    // error, `prefix` before its text; `fallback` as for
    // reportPendingException. False when no report could be made.
    static bool reportThrownValue(JSContext* cx, const JS::ExceptionStack& thrown, const std::string& prefix,
                                  const std::function<ScriptPlace()>& fallback);
    static void reportUnhandledRejection(JSContext* cx, JS::HandleObject promise);
    // Where a failed call or read of the engine's is placed when no script
    // frame placed its error: the function, else where it was handed over,
    // else the class of its `this` (not the global: every script's
    // functions are there).
    static ScriptPlace placeOfFailedCall(JSContext* cx, JS::HandleValue thisValue, JS::HandleValue function,
                                         const ScriptPlace& registeredAt, JSObject* global);
    void destroyContext();
    bool enterScript(JS::HandleScript script, JS::HandleObject global, JSContext* cx,
                     JS::MutableHandleValue result, const std::string& path, const char* failureFormat);
    JSScript* compileFromJsc(JSContext* cx, const std::string& jscPath);
    JSScript* compileFromSource(JSContext* cx, const std::string& fullPath);
    bool cacheScript(JSContext* cx, const std::string& key, JS::HandleScript script);
    void removeAllProxies();
    int dispatchLifecycleEvent(void* native, const ScriptLifecycleStep* step, bool onlyOverrides);
    int dispatchTweenStep(lark::ActionTween* tween, float progress);
    bool dispatchTouchCall(void* listener, const char* name, JS::HandleValueArray args,
                           JS::MutableHandleValue result);

    JSContext* _cx = nullptr;
    std::unique_ptr<JS::PersistentRootedObject> _global;
    std::unique_ptr<JS::PersistentRootedObject> _debugGlobal;
    bool _engineInitialised = false;
    bool _live = false;
    int _callingFromScriptDepth = -1;  // the entry depth of the mark, -1 without one
    int _bookkeepingEntries = 0;       // open entries of the engine's own bookkeeping
    bool _prepareScriptRan = false;
    bool _scriptTurnStopped = false;
    bool _turnStoppedInPromiseJob = false;
    std::size_t _refusedInStoppedTurn = 0;
    ScriptErrorLog _errorLog;
    std::unique_ptr<ScriptJobQueue> _jobs;
    std::unique_ptr<UnhandledRejections> _rejections;
    bool _runningJobs = false;
    std::function<void(StartStep step)> _startObserver;
    JSObject* _finalizing = nullptr;
    // The native whose life-cycle event is being dispatched, the step, and
    // whether its own step ran during the script call.
    void* _dispatchingNative = nullptr;
    const ScriptLifecycleStep* _dispatchingStep = nullptr;
    bool _dispatchedStepRan = false;
    std::chrono::steady_clock::time_point _engineStartTime;

    std::vector<JSRegistrationFunction> _registrationCallbacks;
    std::unordered_map<std::string, std::unique_ptr<JS::PersistentRootedScript>> _compiledScriptCache;
    std::unique_ptr<ProxyRegistry> _proxies;
    std::unordered_map<std::string, std::unique_ptr<JSTypeClass>> _typeClasses;
    ScriptHostApplication _application;
    ScheduleHooks _scheduleHooks;
    std::function<void(JSObject* object)> _nativeDeathHook;
    std::vector<std::function<void()>> _contextTeardowns;
    // Several per method: classes of modules whose base class another
    // module binds carry their own copies of the bindings.
    std::unordered_map<std::string, std::vector<JSNative>> _nativeDefaults;
};

// Data of kTouchEvent and kTouchesEvent records.
struct TouchScriptData {
    int kind;
    void* listener;
    lark::Touch* touch;
    lark::Event* event;
};

struct TouchesScriptData {
    int kind;
    void* listener;
    const std::vector<lark::Touch*>* touches;
    lark::Event* event;
};

// Whether the host's script turn is stopped (ScriptingCore::stopScriptTurn).
// A script-facing native that called into script answers false (with no
// exception: uncatchable) when it is, so the script that called it stops
// at once too.
bool jsb_script_turn_stopped();

// The default global functions (require, log, executeScript, ...): always
// the first registration.
void jsb_register_default_functions(JSContext* cx, JS::HandleObject global);

// Evaluates a short text with an object as scope (file name "(string)", line
// 1); the completion value, or undefined when evaluation fails.
JS::Value jsb_evaluate_snippet(JSContext* cx, JS::HandleObject scope, const char* source);

// The path before the last "." of its file name (a dot in a directory name
// does not count); the whole path when the file name has no dot or starts
// with its only one.
std::string jsb_strip_extension(const std::string& path);

// The method names of touch kinds 0..3; "" for other kinds.
const char* jsb_touch_method_name(int kind);
const char* jsb_touches_method_name(int kind);

// The native-reference graph helpers of the jsb object.
JSObject* jsb_get_or_create_property_object(JSContext* cx, JS::HandleObject parent, const char* name);
JSObject* jsb_resolve_dotted_path(const std::string& dottedPath);
void jsb_link_script_values(JS::HandleValue owner, JS::HandleValue target);
void jsb_unlink_script_values(JS::HandleValue owner, JS::HandleValue target);
void jsb_root_script_value(JS::HandleValue value);
void jsb_unroot_script_value(JS::HandleValue value);
