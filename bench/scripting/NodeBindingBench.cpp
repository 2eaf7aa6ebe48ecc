// The hand-written node setters as scripts call them, each against the
// engine's own empty native method called the same way in the same run
// ("ratio": setter / empty, target within 2): setPosition with two numbers
// on a node and on a draw node (an object of a derived class), with a kept
// point record, setContentSize and setAnchorPoint with two numbers, and
// setColor with a kept colour record.
#include <string>

#include "ScriptBenchHost.h"

namespace {

constexpr int kCalls = 1000000;

// `target` is made by `make`; `bound` calls `call` on it, `empty` calls
// the empty method with `emptyArguments`.
void measureSetter(benchmark::State& state, const std::string& make, const std::string& prelude,
                   const std::string& call, const std::string& emptyArguments) {
    lark_bench::ScriptBenchHost host;
    lark_bench::measureBoundAgainstEmpty(
        state, host,
        "var target = " + make + "; target.retain();" + prelude +
            "function bound(n) { for (var i = 0; i < n; ++i) target." + call +
            "; }"
            "function empty(n) { for (var i = 0; i < n; ++i) target.emptyMethod(" +
            emptyArguments + "); }",
        kCalls);
    host.run("target.release();");
}

void BM_NodeSetPositionTwoNumbers(benchmark::State& state) {
    measureSetter(state, "new lk.Node()", "", "setPosition(i, i)", "i, i");
}
BENCHMARK(BM_NodeSetPositionTwoNumbers)->Unit(benchmark::kMillisecond);

void BM_DrawNodeSetPositionTwoNumbers(benchmark::State& state) {
    measureSetter(state, "new lk.DrawNode()", "", "setPosition(i, i)", "i, i");
}
BENCHMARK(BM_DrawNodeSetPositionTwoNumbers)->Unit(benchmark::kMillisecond);

void BM_NodeSetPositionRecord(benchmark::State& state) {
    measureSetter(state, "new lk.Node()", "var point = {x: 0, y: 0};", "setPosition((point.x = i, point))",
                  "(point.x = i, point)");
}
BENCHMARK(BM_NodeSetPositionRecord)->Unit(benchmark::kMillisecond);

void BM_NodeSetContentSizeTwoNumbers(benchmark::State& state) {
    measureSetter(state, "new lk.Node()", "", "setContentSize(i, i)", "i, i");
}
BENCHMARK(BM_NodeSetContentSizeTwoNumbers)->Unit(benchmark::kMillisecond);

void BM_NodeSetAnchorPointTwoNumbers(benchmark::State& state) {
    measureSetter(state, "new lk.Node()", "", "setAnchorPoint(i, i)", "i, i");
}
BENCHMARK(BM_NodeSetAnchorPointTwoNumbers)->Unit(benchmark::kMillisecond);

void BM_NodeSetColorRecord(benchmark::State& state) {
    measureSetter(state, "new lk.Node()", "var colour = {r: 0, g: 0, b: 0};",
                  "setColor((colour.r = i & 255, colour))", "(colour.r = i & 255, colour)");
}
BENCHMARK(BM_NodeSetColorRecord)->Unit(benchmark::kMillisecond);

}  // namespace
