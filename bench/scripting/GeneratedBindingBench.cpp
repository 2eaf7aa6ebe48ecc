// The generated module's costs: a generated bound call (node.setRotation(x),
// node.setTag(n)) against the engine's own empty native function called the
// same way in the same run (the "ratio" counter: generated / empty, target
// within 2), and creating and collecting 100k nodes made with `new lk.Node()`.
#include <benchmark/benchmark.h>
#include <js/GCAPI.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "lark/core/AutoreleasePool.h"
#include "lark/core/PoolManager.h"
#include "lark/core/ScriptEngineProtocol.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

constexpr int kProxies = 100000;
constexpr int kCalls = 1000000;

bool emptyNative(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

// The same empty native as a method of lk.Node's prototype, so both calls
// go through the same property lookup on the same object.
void registerEmptyMethod(JSContext* cx, JS::HandleObject global) {
    JS::RootedValue lk(cx);
    JS::RootedValue node(cx);
    JS::RootedValue proto(cx);
    if (!JS_GetProperty(cx, global, "lk", &lk) || !lk.isObject()) {
        std::abort();
    }
    JS::RootedObject lkObject(cx, &lk.toObject());
    if (!JS_GetProperty(cx, lkObject, "Node", &node) || !node.isObject()) {
        std::abort();
    }
    JS::RootedObject nodeObject(cx, &node.toObject());
    if (!JS_GetProperty(cx, nodeObject, "prototype", &proto) || !proto.isObject()) {
        std::abort();
    }
    JS::RootedObject protoObject(cx, &proto.toObject());
    JS_DefineFunction(cx, protoObject, "emptyMethod", emptyNative, 1, JSPROP_ENUMERATE);
}

// What the boot scripts give every class for subclassing.
void defineClassBase(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    jsb_evaluate_snippet(cx, lk, "lk.Class = function () {}; lk.Class.extend = function () {};");
}

class GeneratedHost {
public:
    GeneratedHost() {
        _host = ScriptingCore::getInstance();
        _host->addRegistrationCallback(defineClassBase);
        _host->addRegistrationCallback(register_all_lark);
        _host->addRegistrationCallback(registerEmptyMethod);
        _host->start();
        lark::ScriptEngineManager::getInstance()->setScriptEngine(_host);
    }
    ~GeneratedHost() {
        drain();
        ScriptingCore::destroyInstance();
    }
    JSContext* cx() const { return _host->getGlobalContext(); }
    void drain() { lark::PoolManager::getInstance()->getCurrentPool()->clear(); }
    void run(const std::string& source) {
        if (!_host->evaluateString(source)) {
            std::abort();
        }
    }
    // Seconds for one run of the source.
    double time(const std::string& source) {
        const auto start = std::chrono::steady_clock::now();
        run(source);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    ScriptingCore* _host;
};

// `method` of a kept lk.Node against the empty native method, alternated
// in each iteration; reports both per-call times, their ratio, and what the
// engine's own method costs when called from C++ (`native_ns`), so that the
// binding's share is bound_ns - native_ns.
template <class NativeCall>
void measureAgainstEmpty(benchmark::State& state, const std::string& method, NativeCall nativeCall) {
    GeneratedHost host;
    host.run(
        "var node = new lk.Node(); node.retain();"
        "function bound(n) { for (var i = 0; i < n; ++i) node." +
        method +
        "(i); }"
        "function empty(n) { for (var i = 0; i < n; ++i) node.emptyMethod(i); }");
    const std::string boundRun = "bound(" + std::to_string(kCalls) + ");";
    const std::string emptyRun = "empty(" + std::to_string(kCalls) + ");";
    host.run(boundRun + emptyRun);  // warm-up: both compiled alike
    lark::Node native;
    double boundSeconds = 0;
    double emptySeconds = 0;
    double nativeSeconds = 0;
    for (auto _ : state) {
        boundSeconds += host.time(boundRun);
        emptySeconds += host.time(emptyRun);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) {
            nativeCall(&native, i);
            benchmark::ClobberMemory();
        }
        nativeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double runs = static_cast<double>(state.iterations()) * kCalls;
    state.counters["bound_ns"] = boundSeconds / runs * 1e9;
    state.counters["empty_ns"] = emptySeconds / runs * 1e9;
    state.counters["native_ns"] = nativeSeconds / runs * 1e9;
    state.counters["ratio"] = emptySeconds > 0 ? boundSeconds / emptySeconds : 0;
    host.run("node.release();");
}

void BM_GeneratedSetRotationVsEmptyNative(benchmark::State& state) {
    measureAgainstEmpty(state, "setRotation", [](lark::Node* node, int i) { node->setRotation(float(i)); });
}
BENCHMARK(BM_GeneratedSetRotationVsEmptyNative)->Unit(benchmark::kMillisecond);

void BM_GeneratedSetTagVsEmptyNative(benchmark::State& state) {
    measureAgainstEmpty(state, "setTag", [](lark::Node* node, int i) { node->setTag(i); });
}
BENCHMARK(BM_GeneratedSetTagVsEmptyNative)->Unit(benchmark::kMillisecond);

void BM_GeneratedConstructAndCollect(benchmark::State& state) {
    GeneratedHost host;
    for (auto _ : state) {
        host.run("for (var i = 0; i < " + std::to_string(kProxies) + "; ++i) new lk.Node();");
        host.drain();
        JS_GC(host.cx());
    }
    state.SetItemsProcessed(state.iterations() * kProxies);
}
BENCHMARK(BM_GeneratedConstructAndCollect)->Unit(benchmark::kMillisecond);

}  // namespace
