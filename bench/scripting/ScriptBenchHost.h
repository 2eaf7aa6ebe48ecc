// The script host as the client boots it for the script benchmarks: the
// generated engine module, then the core registration's hand-written
// methods over it, with a small `lk.Class` standing in for the boot
// scripts, and an empty native method on lk.Node's prototype (the engine's
// own call cost). Also the paired timing both call benchmarks use.
#pragma once

#include <benchmark/benchmark.h>
#include <js/PropertySpec.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "lark/core/AutoreleasePool.h"
#include "lark/core/PoolManager.h"
#include "lark/core/ScriptEngineProtocol.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace lark_bench {

inline bool emptyNative(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

// The empty native as a method of lk.Node's prototype, so bound and empty
// calls go through the same property lookup on the same objects.
inline void registerEmptyMethod(JSContext* cx, JS::HandleObject global) {
    JS::RootedValue value(cx);
    const char* path[] = {"lk", "Node", "prototype"};
    JS::RootedObject object(cx, global);
    for (const char* name : path) {
        if (!JS_GetProperty(cx, object, name, &value) || !value.isObject()) {
            std::abort();
        }
        object = &value.toObject();
    }
    JS_DefineFunction(cx, object, "emptyMethod", emptyNative, 1, JSPROP_ENUMERATE);
}

// What the boot scripts give every class for subclassing.
inline void defineClassBase(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    jsb_evaluate_snippet(cx, lk, "lk.Class = function () {}; lk.Class.extend = function () {};");
}

class ScriptBenchHost {
public:
    ScriptBenchHost() {
        _host = ScriptingCore::getInstance();
        _host->addRegistrationCallback(defineClassBase);
        _host->addRegistrationCallback(register_all_lark);
        _host->addRegistrationCallback(register_lark_js_core);
        _host->addRegistrationCallback(registerEmptyMethod);
        _host->start();
        lark::ScriptEngineManager::getInstance()->setScriptEngine(_host);
    }
    ~ScriptBenchHost() {
        drain();
        lark::ScriptEngineManager::getInstance()->removeScriptEngine();
        ScriptingCore::destroyInstance();
    }
    ScriptBenchHost(const ScriptBenchHost&) = delete;
    ScriptBenchHost& operator=(const ScriptBenchHost&) = delete;

    JSContext* cx() const { return _host->getGlobalContext(); }
    ScriptingCore* host() const { return _host; }
    void drain() { lark::PoolManager::getInstance()->getCurrentPool()->clear(); }
    void run(const std::string& source) {
        if (!_host->evaluateString(source)) {
            std::abort();
        }
    }
    // CPU seconds of this thread for one run of the source: on a shared
    // machine wall time mostly measures the other processes.
    double time(const std::string& source) {
        const double start = threadSeconds();
        run(source);
        return threadSeconds() - start;
    }
    static double threadSeconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

private:
    ScriptingCore* _host;
};

// Runs `setup`, then per iteration `bound(n)` and `empty(n)` (script
// functions the setup defines, each making n calls) alternately, and
// reports both per-call times (thread CPU time) and their ratio (bound /
// empty, the target is within 2). Both are run once before timing, so both
// are compiled by the same tiers. `native(i)` is the engine's own work of
// one bound call, timed from C++ as `native_ns`: bound_ns - native_ns is
// what the binding adds.
template <class Native>
void measureBoundAgainstEmpty(benchmark::State& state, ScriptBenchHost& host, const std::string& setup,
                              int calls, Native native) {
    host.run(setup);
    const std::string boundRun = "bound(" + std::to_string(calls) + ");";
    const std::string emptyRun = "empty(" + std::to_string(calls) + ");";
    host.run(boundRun + emptyRun);
    double boundSeconds = 0;
    double emptySeconds = 0;
    double nativeSeconds = 0;
    for (auto _ : state) {
        boundSeconds += host.time(boundRun);
        emptySeconds += host.time(emptyRun);
        const double start = ScriptBenchHost::threadSeconds();
        for (int i = 0; i < calls; ++i) {
            native(i);
            benchmark::ClobberMemory();
        }
        nativeSeconds += ScriptBenchHost::threadSeconds() - start;
    }
    const double runs = static_cast<double>(state.iterations()) * calls;
    state.counters["bound_ns"] = boundSeconds / runs * 1e9;
    state.counters["empty_ns"] = emptySeconds / runs * 1e9;
    state.counters["native_ns"] = nativeSeconds / runs * 1e9;
    state.counters["ratio"] = emptySeconds > 0 ? boundSeconds / emptySeconds : 0;
}

}  // namespace lark_bench
