// The generated module's costs: a generated bound call (node.setRotation(x),
// node.setTag(n)) against the engine's own empty native function called the
// same way in the same run (the "ratio" counter: generated / empty, target
// within 2), and creating and collecting 100k nodes made with `new lk.Node()`.
#include <js/GCAPI.h>

#include <string>

#include "ScriptBenchHost.h"
#include "lark/scene/Node.h"

namespace {

constexpr int kProxies = 100000;
constexpr int kCalls = 1000000;

template <class Native>
void measureAgainstEmpty(benchmark::State& state, const std::string& method, Native native) {
    lark_bench::ScriptBenchHost host;
    lark::Node node;
    lark_bench::measureBoundAgainstEmpty(
        state, host,
        "var node = new lk.Node(); node.retain();"
        "function bound(n) { for (var i = 0; i < n; ++i) node." +
            method +
            "(i); }"
            "function empty(n) { for (var i = 0; i < n; ++i) node.emptyMethod(i); }",
        kCalls, [&node, &native](int i) { native(&node, i); });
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
    lark_bench::ScriptBenchHost host;
    for (auto _ : state) {
        host.run("for (var i = 0; i < " + std::to_string(kProxies) + "; ++i) new lk.Node();");
        host.drain();
        JS_GC(host.cx());
    }
    state.SetItemsProcessed(state.iterations() * kProxies);
}
BENCHMARK(BM_GeneratedConstructAndCollect)->Unit(benchmark::kMillisecond);

}  // namespace
