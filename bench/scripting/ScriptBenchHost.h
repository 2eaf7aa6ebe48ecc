// The script host as the client boots it for the script benchmarks: the
// generated engine module, then the core registration's hand-written
// methods over it, with a small `lk.Class` standing in for the boot
// scripts, and an empty native method on lk.Node's prototype (the engine's
// own call cost). Also the paired timing both call benchmarks use.
#pragma once

#include <benchmark/benchmark.h>
#include <js/PropertySpec.h>
#include <time.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(label)
#endif

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace lark_bench {

inline bool emptyNative(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

inline double medianOf(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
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
    // `more`: registrations after the host's own (the modules a bench
    // measures).
    explicit ScriptBenchHost(const std::vector<JSRegistrationFunction>& more = {}) {
        _host = ScriptingCore::getInstance();
        _host->addRegistrationCallback(defineClassBase);
        _host->addRegistrationCallback(register_all_lark);
        _host->addRegistrationCallback(register_lark_js_core);
        _host->addRegistrationCallback(registerEmptyMethod);
        for (JSRegistrationFunction registration : more) {
            _host->addRegistrationCallback(registration);
        }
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
    // machine wall time mostly measures the other processes. Under
    // callgrind each run is also dumped on its own, under `label`, for
    // instruction counts that no co-runner moves.
    double time(const std::string& source, const char* label = "run") {
        CALLGRIND_ZERO_STATS;
        const double start = threadSeconds();
        run(source);
        const double seconds = threadSeconds() - start;
        CALLGRIND_DUMP_STATS_AT(label);
        (void)label;
        return seconds;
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
// what the binding adds. The per-call times are the medians over the
// iterations and the ratio the median of each iteration's pair (the bound
// and the empty run back to back see the same co-runners): on a machine
// shared with builds a mean carries every preemption. Under callgrind the
// runs are dumped as "bound" and "empty".
template <class Native>
void measureBoundAgainstEmpty(benchmark::State& state, ScriptBenchHost& host, const std::string& setup,
                              int calls, Native native) {
    host.run(setup);
    const std::string boundRun = "bound(" + std::to_string(calls) + ");";
    const std::string emptyRun = "empty(" + std::to_string(calls) + ");";
    host.run(boundRun + emptyRun);
    std::vector<double> boundSeconds;
    std::vector<double> emptySeconds;
    std::vector<double> nativeSeconds;
    std::vector<double> ratios;
    for (auto _ : state) {
        boundSeconds.push_back(host.time(boundRun, "bound"));
        emptySeconds.push_back(host.time(emptyRun, "empty"));
        ratios.push_back(emptySeconds.back() > 0 ? boundSeconds.back() / emptySeconds.back() : 0);
        const double start = ScriptBenchHost::threadSeconds();
        for (int i = 0; i < calls; ++i) {
            native(i);
            benchmark::ClobberMemory();
        }
        nativeSeconds.push_back(ScriptBenchHost::threadSeconds() - start);
    }
    const double bound = medianOf(boundSeconds) / calls;
    const double empty = medianOf(emptySeconds) / calls;
    state.counters["bound_ns"] = bound * 1e9;
    state.counters["empty_ns"] = empty * 1e9;
    state.counters["native_ns"] = medianOf(nativeSeconds) / calls * 1e9;
    state.counters["ratio"] = medianOf(ratios);
}

}  // namespace lark_bench
