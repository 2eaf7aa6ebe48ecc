// The hand-written node setter as scripts call it: node.setPosition(x, y)
// and node.setPosition({x, y}) through the real binding, beside an empty
// native method on the same object (the engine's own call cost).
#include <benchmark/benchmark.h>
#include <js/PropertySpec.h>

#include <cstdlib>
#include <string>

#include "lark/core/AutoreleasePool.h"
#include "lark/core/PoolManager.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBNodeBindings.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

constexpr int kCalls = 1000000;

bool constructNode(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return jsb_construct_new_ref(cx, args, new (std::nothrow) lark::Node(), "lark::Node", "constructNode");
}

bool emptyMethod(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

const JSFunctionSpec kMethods[] = {JS_FN("emptyMethod", emptyMethod, 2, JSPROP_ENUMERATE), JS_FS_END};

void registerNode(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    JSBClassSpec spec;
    spec.name = "Node";
    spec.typeName = "lark::Node";
    spec.constructor = constructNode;
    spec.methods = kMethods;
    JS::RootedObject noParent(cx);
    jsb_register_class(cx, lk, "lk", spec, noParent);
    jsb_install_node_bindings(cx, lk);
}

// Runs `calls(n)` of the set-up script kCalls times per iteration, on a
// node kept alive for the whole benchmark.
void measureCalls(benchmark::State& state, const std::string& calls) {
    ScriptingCore* host = ScriptingCore::getInstance();
    host->addRegistrationCallback(registerNode);
    host->start();
    if (!host->evaluateString("var node = new lk.Node(); function calls(n) { for (var i = 0; i < n; ++i) " +
                              calls + "; }")) {
        std::abort();
    }
    for (auto _ : state) {
        if (!host->evaluateString("calls(" + std::to_string(kCalls) + ");")) {
            std::abort();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptingCore::destroyInstance();
}

void BM_NodeSetPositionTwoNumbers(benchmark::State& state) {
    measureCalls(state, "node.setPosition(i, i)");
}
BENCHMARK(BM_NodeSetPositionTwoNumbers)->Unit(benchmark::kMillisecond);

void BM_NodeSetPositionRecord(benchmark::State& state) {
    measureCalls(state, "node.setPosition({x: i, y: i})");
}
BENCHMARK(BM_NodeSetPositionRecord)->Unit(benchmark::kMillisecond);

void BM_NodeEmptyMethod(benchmark::State& state) {
    measureCalls(state, "node.emptyMethod(i, i)");
}
BENCHMARK(BM_NodeEmptyMethod)->Unit(benchmark::kMillisecond);

}  // namespace
