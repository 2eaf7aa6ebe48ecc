// The script host's binding costs: creating and collecting 100k proxies
// (natives bound from native code, and objects constructed by scripts), and
// a bound method call (node.setPosition(x, y)) against the engine's own
// empty native function call.
#include <benchmark/benchmark.h>
#include <js/Conversions.h>
#include <js/GCAPI.h>
#include <js/PropertySpec.h>

#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// Number of objects made per iteration. The same constant scales the items count in both proxy
// benchmarks, so their reported rates stay per object if it changes.
constexpr int kProxies = 100000;
constexpr int kCalls = 1000000;

// Backs `new BenchNode()`: makes and initialises a node, then has the script object created for
// that new reference. The type class is looked up under "lark::Node", so registerBenchNode must
// have run first. A null object returns false, which tells the engine that the construction
// failed.
bool js_lark_BenchNode_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    lark::Node* node = new lark::Node();
    node->init();
    JSObject* object = jsb_create_script_object_for_new_ref(
        cx, node, ScriptingCore::getInstance()->findTypeClass("lark::Node"), "lark::Node");
    args.rval().setObjectOrNull(object);
    return object != nullptr;
}

// What a generated binding does: find the native, convert, call.
bool js_lark_BenchNode_setPosition(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // A script can call the method with any `this`. toObject() is valid only on an object value,
    // so a primitive has to become nullptr here, before the lookup.
    auto* node =
        args.thisv().isObject() ? static_cast<lark::Node*>(jsb_native_of(&args.thisv().toObject())) : nullptr;
    if (node == nullptr) {
        JS_ReportErrorUTF8(cx, "js_lark_BenchNode_setPosition : Invalid Native Object");
        return false;
    }
    // Checked before args[0] and args[1] are read, so both indexes are in range below.
    if (argc != 2) {
        JS_ReportErrorUTF8(
            cx, "js_lark_BenchNode_setPosition : wrong number of arguments: %u, was expecting %d", argc, 2);
        return false;
    }
    double x = 0;
    double y = 0;
    // ToNumber follows the script rules: "3" gives 3 and undefined gives NaN, which is passed on
    // as it is. If the first conversion fails, the second is not tried.
    if (!JS::ToNumber(cx, args[0], &x) || !JS::ToNumber(cx, args[1], &y)) {
        JS_ReportErrorUTF8(cx, "js_lark_BenchNode_setPosition : Error processing arguments");
        return false;
    }
    node->setPosition(static_cast<float>(x), static_cast<float>(y));
    // The return slot starts out holding the callee, so without this the call would hand the
    // function itself back to the script.
    args.rval().setUndefined();
    return true;
}

bool emptyNative(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

// JS_FS_END ends the table, which carries no length, so new methods go before it.
const JSFunctionSpec kMethods[] = {JS_FN("setPosition", js_lark_BenchNode_setPosition, 2, JSPROP_ENUMERATE),
                                   JS_FN("emptyMethod", emptyNative, 2, JSPROP_ENUMERATE), JS_FS_END};

// Registers the class under "lark::Node", the key that the constructor and
// BM_BindAndCollectNativeProxies look up; a different key here would break both.
void registerBenchNode(JSContext* cx, JS::HandleObject global) {
    const JSClass* jsClass = jsb_new_bound_class("BenchNode");
    JS::RootedObject noParent(cx);
    JS::RootedObject proto(cx, JS_InitClass(cx, global, noParent, jsClass, js_lark_BenchNode_constructor, 0,
                                            nullptr, kMethods, nullptr, nullptr));
    ScriptingCore::getInstance()->registerTypeClass("lark::Node", jsClass, proto, noParent);
    // The same empty native again as a global function, so BM_EmptyNativeCall can call it without
    // a property lookup on a node.
    JS_DefineFunction(cx, global, "emptyNative", emptyNative, 2, JSPROP_ENUMERATE);
}

// A started host installed as the engine's script engine, for one benchmark.
class Host {
public:
    // The callback is added before start(), so that BenchNode is registered by the time a
    // benchmark runs its first script.
    Host() {
        _host = ScriptingCore::getInstance();
        _host->addRegistrationCallback(registerBenchNode);
        _host->start();
        lark::ScriptEngineManager::getInstance()->setScriptEngine(_host);
    }
    // The pool is drained while the host still exists, so nodes released here do not outlive the
    // script engine they are bound to.
    ~Host() {
        drain();
        ScriptingCore::destroyInstance();
    }
    ScriptingCore* operator->() const { return _host; }
    JSContext* cx() const { return _host->getGlobalContext(); }
    void drain() { lark::PoolManager::getInstance()->getCurrentPool()->clear(); }
    void run(const std::string& source) {
        // A failed script would stop early and be timed as a fast one, so the run ends instead.
        if (!_host->evaluateString(source)) {
            std::abort();
        }
    }

private:
    ScriptingCore* _host;
};

void BM_BindAndCollectNativeProxies(benchmark::State& state) {
    Host host;
    JSContext* cx = host.cx();
    JS::RootedObject global(cx, host->getGlobalObject());
    // The binding call below comes straight from C++, not from a running script, so the global's
    // realm has to be entered by hand.
    JSAutoRealm realm(cx, global);
    // Looked up once, outside the timed loop, so the loop measures binding and not the search by
    // name.
    JSTypeClass* typeClass = host->findTypeClass("lark::Node");
    for (auto _ : state) {
        for (int i = 0; i < kProxies; ++i) {
            lark::Node* node = lark::Node::create();
            benchmark::DoNotOptimize(jsb_get_or_create_script_object(cx, node, typeClass, "lark::Node"));
        }
        host.drain();  // the natives die and drop their records
        JS_GC(cx);     // the script objects go
    }
    state.SetItemsProcessed(state.iterations() * kProxies);
}
BENCHMARK(BM_BindAndCollectNativeProxies)->Unit(benchmark::kMillisecond);

void BM_ConstructAndCollectFromScript(benchmark::State& state) {
    Host host;
    for (auto _ : state) {
        host.run("for (var i = 0; i < " + std::to_string(kProxies) + "; ++i) new BenchNode();");
        host.drain();
        JS_GC(host.cx());
    }
    state.SetItemsProcessed(state.iterations() * kProxies);
}
BENCHMARK(BM_ConstructAndCollectFromScript)->Unit(benchmark::kMillisecond);

// Runs `calls(n)` from the set-up script kCalls times per iteration.
void measureCalls(benchmark::State& state, const std::string& setup) {
    Host host;
    // Run before the timed loop, so defining `calls` and making the node are not measured.
    host.run(setup);
    for (auto _ : state) {
        // The loop over the calls is inside the script: each iteration evaluates "calls(1000000);"
        // once, which spreads the cost of entering the engine over a million calls.
        host.run("calls(" + std::to_string(kCalls) + ");");
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_BoundMethodCall(benchmark::State& state) {
    measureCalls(state,
                 "var node = new BenchNode();"
                 "function calls(n) { for (var i = 0; i < n; ++i) node.setPosition(i, i); }");
}
BENCHMARK(BM_BoundMethodCall)->Unit(benchmark::kMillisecond);

void BM_EmptyNativeCall(benchmark::State& state) {
    measureCalls(state, "function calls(n) { for (var i = 0; i < n; ++i) emptyNative(i, i); }");
}
BENCHMARK(BM_EmptyNativeCall)->Unit(benchmark::kMillisecond);

// The engine's own cost of calling a native method on the same object:
// what a binding adds is the difference to BM_BoundMethodCall.
void BM_EmptyNativeMethodCall(benchmark::State& state) {
    measureCalls(state,
                 "var node = new BenchNode();"
                 "function calls(n) { for (var i = 0; i < n; ++i) node.emptyMethod(i, i); }");
}
BENCHMARK(BM_EmptyNativeMethodCall)->Unit(benchmark::kMillisecond);

}  // namespace
