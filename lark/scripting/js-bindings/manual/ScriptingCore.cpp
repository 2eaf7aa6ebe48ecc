/*
 * Keeps the process's JavaScript context: builds it, runs script files, texts and single calls in
 * it, reports what they throw, and tears it down. A start makes the context, then its helpers, the
 * global, the prepare script's run and the registrations, in that order; the teardown drops
 * everything rooted in the context before the context itself. A file's script comes from the
 * cache, its .jsc or its source, and is then executed. File runs, text runs and function calls ask
 * the turn state first, so after a stop they are refused until beginScriptTurn. Failures become
 * pending exceptions, which are taken off the context and handed to the host's error log.
 */
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <js/HeapAPI.h>
#include <js/Initialization.h>
#include <js/Principals.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/Warnings.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/StringUtils.h"
#include "lark/platform/FileUtils.h"
#include "lark/scripting/js-bindings/manual/JSBLog.h"
#include "lark/scripting/js-bindings/manual/JscFile.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptEngineLibrary.h"
#include "lark/scripting/js-bindings/manual/ScriptJobQueue.h"
#include "lark/scripting/js-bindings/manual/ScriptMemoryRelief.h"
#include "lark/scripting/js-bindings/manual/ScriptStackFrames.h"
#include "lark/scripting/js-bindings/manual/ThrownValueText.h"
#include "lark/scripting/js-bindings/manual/UnhandledRejections.h"

namespace {

// Set by getInstance and cleared by the destructor, so a getInstance after destroyInstance makes a
// new host.
ScriptingCore* s_instance = nullptr;

// Only the size the context is created with (32 MiB): createRuntimeAndGlobal raises JSGC_MAX_BYTES
// to 0xFFFFFFFF straight afterwards, so changing this does not bound the running heap.
constexpr uint32_t kHeapLimitBytes = 0x2000000;
constexpr uint32_t kNurseryBytes = 0x1000000;
// Bytes of native stack script may use before the engine raises its recursion error. It has to
// stay below the real stack of the thread that runs script, or deep recursion overflows that stack
// first.
constexpr size_t kNativeStackQuota = 500000;
constexpr const char* kPrepareScript = "script/jsb_prepare.js";

// Scripts of this host are fully trusted: one principals record for the
// process, whose count never falls to zero.
struct TrustedPrincipals final : public JSPrincipals {
    TrustedPrincipals() { refcount = 1; }
    // Principals are not written into structured clones: false makes such a write fail.
    bool write(JSContext*, JSStructuredCloneWriter*) override { return false; }
    bool isSystemOrAddonPrincipal() override { return true; }
};

TrustedPrincipals& trustedPrincipals() {
    static TrustedPrincipals s_principals;
    return s_principals;
}

// Ignores both arguments: every realm made here carries the same principals record, so there is no
// pair to tell apart.
bool subsumesAlways(JSPrincipals*, JSPrincipals*) {
    return true;
}

// The engine keeps the pointer it is given, not a copy, so the table needs static storage.
const JSSecurityCallbacks kSecurityCallbacks = {nullptr, subsumesAlways};

// The default class ops bring the hooks a global needs, among them the lazy resolving of standard
// classes and the tracing of the realm.
const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr,
                              nullptr};

// Returns an unrooted pointer, or null on failure: the caller has to root it before anything that
// may collect.
JSObject* jsb_new_global_object(JSContext* cx, bool debug) {
    JS::RealmOptions options;
    // The new-global hook is held back here and fired by hand below, once the standard classes are
    // in place, so that a listener does not see a half-made global.
    JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, &trustedPrincipals(),
                                                   JS::DontFireOnNewGlobalHook, options));
    if (global == nullptr) {
        return nullptr;
    }
    // The standard classes go into whichever realm the context is in, so the new global's realm
    // has to be entered first.
    JSAutoRealm realm(cx, global);
    if (!JS::InitRealmStandardClasses(cx)) {
        return nullptr;
    }
    (void)debug;  // no debugger object in this system
    JS_FireOnNewGlobalObject(cx, global);
    return global;
}

}  // namespace

// --- life cycle ------------------------------------------------------------------

ScriptingCore* ScriptingCore::existingInstance() {
    return s_instance;
}

// Makes the host on first use, but no context: that is start()'s work. Null only when the
// allocation fails.
ScriptingCore* ScriptingCore::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new (std::nothrow) ScriptingCore();
    }
    return s_instance;
}

void ScriptingCore::destroyInstance() {
    if (s_instance == nullptr) {
        return;
    }
    // A host registered with the engine manager is deleted by it; deleting it here as well would
    // free it twice. The destructor clears s_instance on either path.
    lark::ScriptEngineManager* manager = lark::ScriptEngineManager::getInstance();
    if (manager->getScriptEngine() == s_instance) {
        manager->removeScriptEngine();  // deletes it
    } else {
        delete s_instance;
    }
}

ScriptingCore::ScriptingCore() {
    constructionBody();
}

// Shared by the constructor and restartEngine, since releaseEngine empties the list. Callbacks
// added through addRegistrationCallback are lost in a restart and have to be added again before
// the next start; only the default one comes back by itself.
void ScriptingCore::constructionBody() {
    _registrationCallbacks.clear();
    _registrationCallbacks.push_back(jsb_register_default_functions);
}

ScriptingCore::~ScriptingCore() {
    releaseEngine();
    // A start that failed half-way leaves a context without the live mark.
    if (_cx != nullptr) {
        destroyContext();
    }
    // Cleared last, so that teardown code above that asks for the existing host still finds it.
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

// Only notes the callback. One added from within a registration still runs in that start; one
// added after the start has finished is not run for the context already live.
void ScriptingCore::addRegistrationCallback(JSRegistrationFunction callback) {
    _registrationCallbacks.push_back(callback);
}

void ScriptingCore::start() {
    _engineStartTime = std::chrono::steady_clock::now();
    createRuntimeAndGlobal();
}

// start() returns nothing, so a caller learns of a failure from the state: at each early return
// _cx is null and there is no global. A context already there is torn down first, never reused.
void ScriptingCore::createRuntimeAndGlobal() {
    if (_cx != nullptr) {
        destroyContext();
    }
    if (!ScriptEngineLibrary::ensureInitialised()) {
        return;
    }
    _engineInitialised = true;

    _cx = JS_NewContext(kHeapLimitBytes);
    if (_cx == nullptr) {
        lark::log("ScriptingCore: the JavaScript context could not be created");
        return;
    }
    // Paired with contextDestroyed in destroyContext, which is called only when there was a
    // context. An early return between the two would upset the pairing unless it goes through
    // destroyContext, as those below do.
    ScriptEngineLibrary::contextCreated();
    becomeHostThread();
    // From here on the heap may grow to this figure instead of the one the context was created
    // with.
    JS_SetGCParameter(_cx, JSGC_MAX_BYTES, 0xFFFFFFFF);
    JS_SetGCParameter(_cx, JSGC_MAX_NURSERY_BYTES, kNurseryBytes);
    JS_SetTrustedPrincipals(_cx, &trustedPrincipals());
    JS_SetSecurityCallbacks(_cx, &kSecurityCallbacks);
    JS_SetNativeStackQuota(_cx, kNativeStackQuota);
    // Has to come before any global is made, as the engine's built-in functions written in script
    // are taken from this code.
    if (!JS::InitSelfHostedCode(_cx)) {
        lark::log("ScriptingCore: the engine's self-hosted code could not be initialised");
        destroyContext();
        return;
    }
    JS_SetGlobalJitCompilerOption(_cx, JSJITCOMPILER_BASELINE_ENABLE, 1);
    JS_SetGlobalJitCompilerOption(_cx, JSJITCOMPILER_ION_ENABLE, 1);
    // Warnings alone come this way. Errors stay pending on the context until
    // reportPendingException takes them.
    JS::SetWarningReporter(_cx, &ScriptingCore::reportScriptError);
    // Before any script: the engine faults on the first promise reaction
    // of a context without a job queue.
    _jobs = std::make_unique<ScriptJobQueue>(_cx, [this] { runPendingJobs(); });
    _rejections = std::make_unique<UnhandledRejections>(_cx);
    _proxies = std::make_unique<ProxyRegistry>(_cx);
    ScriptMemoryRelief::install();

    JS::RootedObject global(_cx, jsb_new_global_object(_cx, false));
    if (global == nullptr) {
        lark::log("ScriptingCore: the global object could not be created");
        destroyContext();
        return;
    }
    // Rooted before the prepare script runs, because callFunction and getGlobalObject work from
    // this root and not from the local one. The debug root starts out holding null.
    _global = std::make_unique<JS::PersistentRootedObject>(_cx, global);
    _debugGlobal = std::make_unique<JS::PersistentRootedObject>(_cx);

    JSAutoRealm realm(_cx, global);
    notifyStart(StartStep::kBeforePrepareScript);
    // Its promise jobs run after it has returned: a stopped one is not its
    // failure.
    _prepareScriptRan =
        runScriptFile(kPrepareScript, global, _cx) && (!_scriptTurnStopped || _turnStoppedInPromiseJob);
    // Reached whether or not the prepare script ran: its failure is only recorded in
    // _prepareScriptRan and does not end the start.
    notifyStart(StartStep::kBeforeRegistrations);
    // A registration may add another; walk by index.
    for (std::size_t i = 0; i < _registrationCallbacks.size(); ++i) {
        _registrationCallbacks[i](_cx, global);
        // Reported and cleared after each registration, so that the next one does not begin with
        // another's exception pending.
        if (JS_IsExceptionPending(_cx)) {
            reportPendingException(_cx);
        }
    }
    // Set last. Until then releaseEngine does nothing, so a release or restart asked for by the
    // prepare script or a registration leaves the context standing.
    _live = true;
}

void ScriptingCore::notifyStart(StartStep step) {
    if (_startObserver) {
        _startObserver(step);
    }
}

// Also serves a start that failed half-way: each part is tested for null or can be reset while
// empty. The order counts, because persistent roots must be gone before JS_DestroyContext.
void ScriptingCore::destroyContext() {
    std::vector<std::function<void()>> teardowns;
    // Taken out of the member first, so each teardown runs once and one that registers another
    // does not disturb the walk. They run while the context is still whole: the watchdog's joins
    // its thread here, so it cannot interrupt a context being destroyed.
    teardowns.swap(_contextTeardowns);
    for (const std::function<void()>& teardown : teardowns) {
        teardown();
    }
    ScriptMemoryRelief::remove();
    if (_proxies != nullptr) {
        _proxies->removeAll();
    }
    // The cached scripts are persistent roots of this context, so they go before it does.
    _compiledScriptCache.clear();
    _typeClasses.clear();
    _global.reset();
    _debugGlobal.reset();
    _proxies.reset();
    // Jobs and rejections still queued go unrun and untold.
    _rejections.reset();
    _jobs.reset();
    // Nothing of a stopped script outlives its context.
    _scriptTurnStopped = false;
    _turnStoppedInPromiseJob = false;
    _refusedInStoppedTurn = 0;
    if (_cx != nullptr) {
        JS_DestroyContext(_cx);
        _cx = nullptr;
        ScriptEngineLibrary::contextDestroyed();
    }
}

// Does nothing unless a start ran to its end; the destructor deals with a context that never
// became live.
void ScriptingCore::releaseEngine() {
    if (!_live) {
        return;
    }
    removeAllProxies();
    // Collected while the context and its helpers still stand, so that objects the removed proxies
    // had kept are finalised with everything in place.
    garbageCollect();
    _compiledScriptCache.clear();
    _registrationCallbacks.clear();
    destroyContext();
    _live = false;
}

// Does not call start() itself: unless relaunch does so, a host that was live is left without a
// context.
void ScriptingCore::restartEngine() {
    releaseEngine();
    constructionBody();
    if (_application.relaunch) {
        _application.relaunch();
    }
}

void ScriptingCore::removeAllProxies() {
    if (_proxies != nullptr) {
        _proxies->removeAll();
    }
}

JSRuntime* ScriptingCore::getRuntime() const {
    return _cx != nullptr ? JS_GetRuntime(_cx) : nullptr;
}

JSObject* ScriptingCore::getGlobalObject() const {
    return _global != nullptr ? _global->get() : nullptr;
}

void ScriptingCore::garbageCollect() {
    if (_cx != nullptr) {
        // The second collection can take what finalisers in the first one let go of.
        JS_GC(_cx);
        JS_GC(_cx);
    }
}

// --- type classes ---------------------------------------------------------------

JSTypeClass* ScriptingCore::findTypeClass(const std::string& dynamicName, const std::string& declaredName) {
    auto found = _typeClasses.find(dynamicName);
    // The dynamic name comes first, being the more exact. An object whose own type was never
    // registered falls back to the class of its declared type; an empty declared name means there
    // is no fallback.
    if (found == _typeClasses.end() && !declaredName.empty()) {
        found = _typeClasses.find(declaredName);
    }
    return found == _typeClasses.end() ? nullptr : found->second.get();
}

// The first registration of a name wins: a second returns the existing entry and ignores the class
// and prototypes passed with it. The pointer stays valid while the map grows, since the map holds
// the entry through a unique_ptr, and ends with the context.
JSTypeClass* ScriptingCore::registerTypeClass(const std::string& typeName, const JSClass* jsClass,
                                              JS::HandleObject proto, JS::HandleObject parentProto) {
    auto found = _typeClasses.find(typeName);
    if (found != _typeClasses.end()) {
        return found->second.get();
    }
    if (_cx == nullptr) {
        return nullptr;
    }
    auto typeClass = std::make_unique<JSTypeClass>(_cx);
    typeClass->jsclass = jsClass;
    typeClass->proto = proto;
    typeClass->parentProto = parentProto;
    JSTypeClass* registered = typeClass.get();
    _typeClasses.emplace(typeName, std::move(typeClass));
    return registered;
}

// --- loading --------------------------------------------------------------------

std::string jsb_strip_extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // Only a dot inside the file name, and not at its start, begins an extension. "src/main.js"
    // gives "src/main" and "app.min.js" gives "app.min"; "a.b/main" stays whole (dot at 1, name
    // from 4), and so does "src/.rc" (dot and name both at 4).
    if (dot == std::string::npos || dot < nameStart || dot == nameStart) {
        return path;
    }
    return path.substr(0, dot);
}

// The cache has two kinds of key. For "src/main.js" the first lookup is "src/main.jsc", as given
// and not resolved; the second is the resolved full path, under which compileFromSource stores.
// The pointer returned is kept alive by the cache entry only, so callers root it before
// cleanScript or a teardown can drop the entry.
JSScript* ScriptingCore::findCompiledScript(const std::string& path) {
    auto found = _compiledScriptCache.find(jsb_strip_extension(path) + ".jsc");
    if (found == _compiledScriptCache.end()) {
        found = _compiledScriptCache.find(lark::FileUtils::getInstance()->fullPathForFilename(path));
    }
    return found == _compiledScriptCache.end() ? nullptr : found->second->get();
}

// Replaces an entry of the same key. The persistent root keeps the script through collections
// between two runs.
bool ScriptingCore::cacheScript(JSContext* cx, const std::string& key, JS::HandleScript script) {
    _compiledScriptCache[key] = std::make_unique<JS::PersistentRootedScript>(cx, script);
    return true;
}

JSScript* ScriptingCore::compileFromJsc(JSContext* cx, const std::string& jscPath) {
    lark::FileUtils* files = lark::FileUtils::getInstance();
    // A missing or empty .jsc is no error and is not logged: compileScript simply goes on to the
    // source.
    if (!files->isFileExist(jscPath)) {
        return nullptr;
    }
    const lark::Data data = files->getDataFromFile(jscPath);
    if (data.isNull()) {
        return nullptr;
    }
    std::string reason;
    JS::RootedScript script(
        cx, jsb_instantiate_jsc(cx, data.getBytes(), static_cast<std::size_t>(data.getSize()), reason));
    if (script == nullptr) {
        lark::log("ScriptingCore:: compileScript: %s is refused: %s", lark::printableName(jscPath).c_str(),
                  reason.c_str());
        // Nothing may stay pending here, as compileFromSource runs next on the same context.
        if (JS_IsExceptionPending(cx) && !reportPendingException(cx)) {
            JS_ClearPendingException(cx);
        }
        return nullptr;
    }
    cacheScript(cx, jscPath, script);
    return script;
}

JSScript* ScriptingCore::compileFromSource(JSContext* cx, const std::string& fullPath) {
    lark::FileUtils* files = lark::FileUtils::getInstance();
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        return nullptr;
    }
    const std::string source = files->getStringFromFile(fullPath);
    JS::CompileOptions options(cx);
    // The resolved path is what stacks and error reports name as the file, with lines counted from
    // 1.
    options.setFileAndLine(fullPath.c_str(), 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    // Borrowed means the engine reads the string in place, so `source` has to outlive the
    // compilation.
    if (!text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed)) {
        return nullptr;
    }
    JS::RootedScript script(cx, JS::Compile(cx, options, text));
    if (script == nullptr) {
        reportPendingException(cx);
        return nullptr;
    }
    cacheScript(cx, fullPath, script);
    return script;
}

JSScript* ScriptingCore::compileScript(const std::string& path, JS::HandleObject global, JSContext* cx) {
    if (path.empty()) {
        return nullptr;
    }
    // A cached script is returned before the context and global are even looked at, and the file
    // is not checked for changes: call cleanScript to have it read again.
    if (JSScript* cached = findCompiledScript(path)) {
        return cached;
    }
    if (cx == nullptr) {
        cx = _cx;
    }
    if (cx == nullptr || global == nullptr) {
        return nullptr;
    }
    JSAutoRealm realm(cx, global);
    // The .jsc wins over the source when both exist. The source is tried when the .jsc is missing,
    // empty or refused.
    JS::RootedScript script(cx, compileFromJsc(cx, jsb_strip_extension(path) + ".jsc"));
    if (script == nullptr) {
        if (JS_IsExceptionPending(cx) && !reportPendingException(cx)) {
            JS_ClearPendingException(cx);
        }
        script = compileFromSource(cx, lark::FileUtils::getInstance()->fullPathForFilename(path));
    }
    if (script == nullptr) {
        jsb_log("ScriptingCore:: compileScript fail:%s", path.c_str());
    }
    return script;
}

bool ScriptingCore::enterScript(JS::HandleScript script, JS::HandleObject global, JSContext* cx,
                                JS::MutableHandleValue result, const std::string& path,
                                const char* failureFormat) {
    const ScriptEntry entry("a script file");
    // The entry is tested first, so a call it turns down is not counted among those skipped by a
    // stopped turn.
    if (!entry.ok() || refusedInStoppedTurn()) {
        return false;
    }
    JSAutoRealm realm(cx, global);
    if (JS_ExecuteScript(cx, script, result)) {
        return true;
    }
    // The format gets the path as its one argument and may leave it unused, as the one from
    // runScriptFileWithResult does. When the watchdog ended the script nothing is pending, so this
    // line is all that is written here.
    lark::log(failureFormat, path.c_str());
    reportPendingException(cx);
    return false;
}

bool ScriptingCore::runScriptFile(const std::string& path) {
    JS::RootedObject global(_cx, getGlobalObject());
    return runScriptFile(path, global, _cx);
}

bool ScriptingCore::runScriptFile(const std::string& path, JS::HandleObject global, JSContext* cx) {
    if (cx == nullptr) {
        cx = _cx;
    }
    if (cx == nullptr || global == nullptr) {
        return false;
    }
    JS::RootedValue ignored(cx);
    // Compiling is not refused in a stopped turn: the file is still read and cached, and only
    // enterScript turns the run down.
    JS::RootedScript script(cx, compileScript(path, global, cx));
    if (script == nullptr) {
        return false;
    }
    return enterScript(script, global, cx, &ignored, path, "Evaluating %s failed (evaluatedOK == JS_FALSE)");
}

bool ScriptingCore::runScriptFileWithResult(const std::string& path, JS::MutableHandleValue result) {
    JS::RootedObject global(_cx, getGlobalObject());
    return runScriptFileWithResult(path, global, _cx, result);
}

// `result` is written by the execution alone: when the script cannot be compiled or is refused, it
// keeps what the caller had in it.
bool ScriptingCore::runScriptFileWithResult(const std::string& path, JS::HandleObject global, JSContext* cx,
                                            JS::MutableHandleValue result) {
    if (cx == nullptr) {
        cx = _cx;
    }
    if (cx == nullptr || global == nullptr) {
        return false;
    }
    JS::RootedScript script(cx, compileScript(path, global, cx));
    if (script == nullptr) {
        return false;
    }
    return enterScript(script, global, cx, result, path, "(evaluatedOK == JS_FALSE)");
}

void ScriptingCore::cleanScript(const std::string& path) {
    // Both keys are dropped, since the script may have been cached from its .jsc or from its
    // source.
    _compiledScriptCache.erase(jsb_strip_extension(path) + ".jsc");
    _compiledScriptCache.erase(lark::FileUtils::getInstance()->fullPathForFilename(path));
}

// Unlike files, texts are not cached: each call compiles anew.
bool ScriptingCore::evaluateScript(const std::string& source, JS::MutableHandleValue result, JSContext* cx,
                                   JS::HandleObject global) {
    if (cx == nullptr) {
        cx = _cx;
    }
    if (cx == nullptr || global == nullptr) {
        return false;
    }
    // Compiling reads nothing of script's, but the entry comes first all
    // the same: one rule for every path.
    const ScriptEntry entry("a script text");
    if (!entry.ok()) {
        return false;
    }
    JSAutoRealm realm(cx, global);
    if (source.empty()) {
        lark::log("ScriptingCore:: evaluateScript fail: %s", source.c_str());
        return false;
    }
    JS::CompileOptions options(cx);
    JS::SourceText<mozilla::Utf8Unit> text;
    if (!text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed)) {
        return false;
    }
    JS::RootedScript script(cx, JS::Compile(cx, options, text));
    if (script == nullptr) {
        lark::log("ScriptingCore:: evaluateScript fail: %s", source.c_str());
        reportPendingException(cx);
        return false;
    }
    // Asked only after compiling, so a text with a syntax error is reported even in a stopped turn
    // and is not counted as skipped.
    if (refusedInStoppedTurn()) {
        return false;
    }
    if (!JS_ExecuteScript(cx, script, result)) {
        lark::log("Evaluating %s failed (evaluatedOK == JS_FALSE)", source.c_str());
        reportPendingException(cx);
        return false;
    }
    return true;
}

bool ScriptingCore::evaluateString(const std::string& source) {
    // Tested before the roots below, which cannot be made without a context.
    if (_cx == nullptr) {
        return false;
    }
    JS::RootedObject global(_cx, getGlobalObject());
    JS::RootedValue ignored(_cx);
    return evaluateScript(source, &ignored, _cx, global);
}

// --- the script turn -------------------------------------------------------------

void ScriptingCore::beginScriptTurn() {
    // One refusal reads "1 script call was skipped", three read "3 script calls were skipped".
    if (_refusedInStoppedTurn > 0) {
        lark::log("jsb: %zu script call%s skipped: a script was stopped earlier in the turn",
                  _refusedInStoppedTurn, _refusedInStoppedTurn == 1 ? " was" : "s were");
    }
    // After a stop, a promise may look unhandled only because the script that would have handled
    // it was refused. Its rejection is therefore forgotten, not reported.
    if (_scriptTurnStopped && _rejections != nullptr) {
        _rejections->forgetAll();
    }
    _scriptTurnStopped = false;
    _turnStoppedInPromiseJob = false;
    _refusedInStoppedTurn = 0;
}

// Counts as well as answers, so ask it once per attempted entry and only where a yes makes the
// caller give up. isScriptTurnStopped answers without counting.
bool ScriptingCore::refusedInStoppedTurn() {
    if (!_scriptTurnStopped) {
        return false;
    }
    ++_refusedInStoppedTurn;
    return true;
}

bool jsb_script_turn_stopped() {
    // Asked by every failing binding: never makes a host.
    return s_instance != nullptr && s_instance->isScriptTurnStopped();
}

// Tries the most exact place first: the function's own definition, then where the callback was
// handed over, then the class of `this`. A native function used as callback has no definition in
// script, so it falls to the second.
ScriptPlace ScriptingCore::placeOfFailedCall(JSContext* cx, JS::HandleValue thisValue,
                                             JS::HandleValue function, const ScriptPlace& registeredAt,
                                             JSObject* global) {
    ScriptPlace place = jsb_function_place(cx, function);
    if (!place.known()) {
        place = registeredAt;
    }
    // The global is left out: searching its properties would find some unrelated script function
    // and name that as the place.
    if (!place.known() && thisValue.isObject() && &thisValue.toObject() != global) {
        place = jsb_object_place(cx, thisValue);
    }
    return place;
}

bool ScriptingCore::callFunction(JS::HandleValue thisValue, JS::HandleValue function,
                                 const JS::HandleValueArray& args, JS::MutableHandleValue result,
                                 const ScriptPlace& registeredAt) {
    // Set before any check and again after a failed call, so that false comes with undefined on
    // every path.
    result.setUndefined();
    const ScriptEntry entry("a call of a script function");
    if (!entry.ok() || _global == nullptr || refusedInStoppedTurn()) {
        return false;
    }
    JSAutoRealm realm(_cx, *_global);
    if (JS::Call(_cx, thisValue, function, args, result)) {
        return true;
    }
    result.setUndefined();
    // Nothing is pending when the watchdog stopped the call: it reported.
    reportPendingException(
        _cx, [&] { return placeOfFailedCall(_cx, thisValue, function, registeredAt, getGlobalObject()); });
    return false;
}

// Enters no realm of its own, so the context has to be in one already, and `scope` with it.
// Undefined stands for failure as well as for a snippet that yields undefined; the caller cannot
// tell them apart.
JS::Value jsb_evaluate_snippet(JSContext* cx, JS::HandleObject scope, const char* source) {
    // Like every path into script, entered first, and refused in a stopped
    // turn (a boot whose prepare script was stopped still runs the
    // registrations).
    const ScriptingCore::ScriptEntry entry("a script snippet");
    ScriptingCore* host = entry.host();
    if (host == nullptr || cx != host->getGlobalContext() || host->refusedInStoppedTurn()) {
        return JS::UndefinedValue();
    }
    JS::CompileOptions options(cx);
    options.setFileAndLine("(string)", 1);
    std::u16string utf16;
    JS::SourceText<char16_t> text;
    JS::RootedValue result(cx);
    JS::RootedObjectVector chain(cx);
    // The global is the end of every scope chain; only other objects go in.
    const bool scoped = scope != nullptr && scope != JS::CurrentGlobalOrNull(cx);
    // Every failing step ends in the same branch. A null source or text that is not valid UTF-8
    // fails before the engine is involved, so nothing is pending and undefined is returned without
    // a report.
    if (source == nullptr || !lark::StringUtils::UTF8ToUTF16(source, utf16) ||
        !text.init(cx, utf16.data(), utf16.size(), JS::SourceOwnership::Borrowed) ||
        (scoped && !chain.append(scope)) || !JS::Evaluate(cx, chain, options, text, &result)) {
        host->reportPendingException(cx);
        return JS::UndefinedValue();
    }
    return result;
}

// --- errors ---------------------------------------------------------------------

namespace {

// Errors raised by running code carry the 1-based column of their stack
// frame; a compile error carries the parser's 0-based one.
unsigned reportColumn(const JSErrorReport* report) {
    // A syntax error the parser puts at column 4 is reported as 5; a thrown error at column 5
    // stays 5.
    return report->exnType == JSEXN_SYNTAXERR ? report->column + 1 : report->column;
}

// Hands the error to the host's log (throttled, observed), placed by
// `fallback` when nothing placed it. Reporting never throws into the engine
// that called it: a report that cannot be made is one line saying so.
void deliverScriptError(ScriptError& error, const std::function<ScriptPlace()>& fallback) {
    try {
        // The fallback is called only when no file is known, as finding a place may search objects
        // and compile functions. A ScriptPlace has no column, hence the 0.
        if (error.file.empty() && fallback) {
            const ScriptPlace place = fallback();
            error.file = place.file;
            error.line = place.line;
            error.column = 0;
        }
        // getInstance makes a host when there is none, so the other branch is taken only if that
        // allocation fails.
        if (ScriptingCore* host = ScriptingCore::getInstance()) {
            host->errorLog().report(error);
        } else {
            jsb_log("%s", error.headline().c_str());
        }
    } catch (const std::exception& failure) {
        lark::log("jsb: a script error could not be reported: %s", failure.what());
    }
}

}  // namespace

void ScriptingCore::reportScriptError(JSContext*, JSErrorReport* report) {
    // In a stopped turn the engine notes each script it ends there ("Script
    // terminated by timeout"): the watchdog has told of the stop already,
    // with its place and stack.
    if (report == nullptr || (report->isWarning() && jsb_script_turn_stopped())) {
        return;
    }
    ScriptError error;
    try {
        // Copied and cut to the log's bounds, because the report belongs to the engine and may not
        // be kept past this call. Its file name and message can both be null.
        error.file = jsb_bounded_report_text(report->filename != nullptr ? report->filename : "",
                                             ScriptErrorLog::kMaxFileBytes);
        const char* message = report->message().c_str();
        error.message =
            jsb_bounded_report_text(message != nullptr ? message : "", ScriptErrorLog::kMaxMessageBytes);
    } catch (const std::exception& failure) {
        lark::log("jsb: a script error could not be reported: %s", failure.what());
        return;
    }
    error.line = report->lineno;
    error.column = reportColumn(report);
    error.warning = report->isWarning();
    deliverScriptError(error, nullptr);
}

// False only when the error's text could not be put together. True means it was handed on;
// deliverScriptError catches its own failures and does not tell of them here.
bool ScriptingCore::reportThrownValue(JSContext* cx, const JS::ExceptionStack& thrown,
                                      const std::string& prefix,
                                      const std::function<ScriptPlace()>& fallback) {
    JS::RootedValue value(cx, thrown.exception());
    // An error object carries the stack it was made on, and the engine's
    // report of its place (which copies its whole message: an error whose
    // message is past the bound is placed by its stack instead); anything
    // else thrown, the stack it was thrown from, whose innermost frame is
    // its place.
    JS::RootedObject frames(cx);
    // Belongs to the error object, so it is usable only while `value` keeps that object rooted.
    const JSErrorReport* report = nullptr;
    if (jsb_is_error_object(cx, value)) {
        JS::RootedObject errorObject(cx, &value.toObject());
        frames = JS::ExceptionStackOrNull(errorObject);
        if (!jsb_error_message_is_long(cx, errorObject)) {
            report = JS_ErrorFromException(cx, errorObject);
        }
        // Neither asking for the message nor for the report may leave an exception behind for the
        // engine calls that follow.
        if (report == nullptr) {
            JS_ClearPendingException(cx);
        }
    }
    // Covers thrown values that are not errors, and error objects that carry no stack.
    if (frames == nullptr) {
        frames = thrown.stack();
    }
    ScriptError error;
    try {
        if (report != nullptr) {
            error.file = jsb_bounded_report_text(report->filename != nullptr ? report->filename : "",
                                                 ScriptErrorLog::kMaxFileBytes);
            error.line = report->lineno;
            error.column = reportColumn(report);
        } else {
            // With neither a report nor a frame of the game's, the file stays empty, and that is
            // what makes deliverScriptError ask the fallback.
            const ScriptPlace place = jsb_stack_top_place(cx, frames, &error.column);
            error.file = place.file;
            error.line = place.line;
        }
        // A value that is no error reads "uncaught exception: <value>",
        // unless the prefix says what it is.
        const std::string text = jsb_thrown_value_text(cx, value);
        const bool isError = jsb_is_error_object(cx, value);
        error.message = prefix.empty() && !isError ? "uncaught exception: " + text : prefix + text;
        error.stack = jsb_script_stack_frames(cx, frames);
    } catch (const std::exception& failure) {
        lark::log("jsb: a script error could not be reported: %s", failure.what());
        return false;
    }
    deliverScriptError(error, fallback);
    return true;
}

// Leaves nothing pending, whichever way it returns. False means there was nothing to report, as
// after a watchdog stop, or that the report could not be made.
bool ScriptingCore::reportPendingException(JSContext* cx, const std::function<ScriptPlace()>& fallback) {
    if (cx == nullptr || !JS_IsExceptionPending(cx)) {
        return false;
    }
    JS::ExceptionStack stack(cx);
    // Takes the value and its stack off the context before they are turned into text, since that
    // work calls into the engine and should start with nothing pending.
    if (!JS::StealPendingExceptionStack(cx, &stack)) {
        JS_ClearPendingException(cx);
        return false;
    }
    const bool reported = reportThrownValue(cx, stack, "", fallback);
    // Clears whatever making the report itself may have raised; the original exception is already
    // off the context.
    JS_ClearPendingException(cx);
    return reported;
}
