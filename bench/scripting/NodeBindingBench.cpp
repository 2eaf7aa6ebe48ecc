// The hand-written node setters as scripts call them, each against the
// engine's own empty native method called the same way in the same run
// ("ratio": setter / empty, target within 2): setPosition with two numbers
// on a node, a draw node and a sprite (a class overriding both position
// setters), setRotation on a sprite, setPosition with a kept point record, setContentSize and setAnchorPoint
// with two numbers, and setColor with a kept colour record.
#include <string>

#include "ScriptBenchHost.h"
#include "lark/scene/DrawNode.h"
#include "lark/scene/Node.h"
#include "lark/scene/Sprite.h"

namespace {

constexpr int kCalls = 1000000;

// What node.setPosition(x, y) asks of the engine.
void setPosition(lark::Node* node, int i) {
    node->setPosition(lark::Vec2(float(i), float(i)));
}

// `target` is made by `make`; `bound` calls `call` on it, `empty` calls
// the empty method with `emptyArguments`; `native(node, i)` is the same
// setter called from C++ on a node of the same class.
template <class NodeClass, class Native>
void measureSetter(benchmark::State& state, const std::string& make, const std::string& prelude,
                   const std::string& call, const std::string& emptyArguments, Native native) {
    lark_bench::ScriptBenchHost host;
    NodeClass node;
    lark_bench::measureBoundAgainstEmpty(
        state, host,
        "var target = " + make + "; target.retain();" + prelude +
            "function bound(n) { for (var i = 0; i < n; ++i) target." + call +
            "; }"
            "function empty(n) { for (var i = 0; i < n; ++i) target.emptyMethod(" +
            emptyArguments + "); }",
        kCalls, [&node, &native](int i) { native(&node, i); });
    host.run("target.release();");
}

void BM_NodeSetPositionTwoNumbers(benchmark::State& state) {
    measureSetter<lark::Node>(state, "new lk.Node()", "", "setPosition(i, i)", "i, i", setPosition);
}
BENCHMARK(BM_NodeSetPositionTwoNumbers)->Unit(benchmark::kMillisecond);

void BM_DrawNodeSetPositionTwoNumbers(benchmark::State& state) {
    measureSetter<lark::DrawNode>(state, "new lk.DrawNode()", "", "setPosition(i, i)", "i, i", setPosition);
}
BENCHMARK(BM_DrawNodeSetPositionTwoNumbers)->Unit(benchmark::kMillisecond);

void BM_SpriteSetPositionTwoNumbers(benchmark::State& state) {
    measureSetter<lark::Sprite>(state, "new lk.Sprite()", "", "setPosition(i, i)", "i, i", setPosition);
}
BENCHMARK(BM_SpriteSetPositionTwoNumbers)->Unit(benchmark::kMillisecond);

void BM_SpriteSetRotation(benchmark::State& state) {
    measureSetter<lark::Sprite>(state, "new lk.Sprite()", "", "setRotation(i)", "i",
                                [](lark::Node* node, int i) { node->setRotation(float(i)); });
}
BENCHMARK(BM_SpriteSetRotation)->Unit(benchmark::kMillisecond);

void BM_NodeSetPositionRecord(benchmark::State& state) {
    measureSetter<lark::Node>(state, "new lk.Node()", "var point = {x: 0, y: 0};",
                              "setPosition((point.x = i, point))", "(point.x = i, point)", setPosition);
}
BENCHMARK(BM_NodeSetPositionRecord)->Unit(benchmark::kMillisecond);

void BM_NodeSetContentSizeTwoNumbers(benchmark::State& state) {
    measureSetter<lark::Node>(
        state, "new lk.Node()", "", "setContentSize(i, i)", "i, i",
        [](lark::Node* node, int i) { node->setContentSize(lark::Size(float(i), float(i))); });
}
BENCHMARK(BM_NodeSetContentSizeTwoNumbers)->Unit(benchmark::kMillisecond);

void BM_NodeSetAnchorPointTwoNumbers(benchmark::State& state) {
    measureSetter<lark::Node>(
        state, "new lk.Node()", "", "setAnchorPoint(i, i)", "i, i",
        [](lark::Node* node, int i) { node->setAnchorPoint(lark::Vec2(float(i), float(i))); });
}
BENCHMARK(BM_NodeSetAnchorPointTwoNumbers)->Unit(benchmark::kMillisecond);

void BM_NodeSetColorRecord(benchmark::State& state) {
    measureSetter<lark::Node>(state, "new lk.Node()", "var colour = {r: 0, g: 0, b: 0};",
                              "setColor((colour.r = i & 255, colour))", "(colour.r = i & 255, colour)",
                              [](lark::Node* node, int i) { node->setColor(lark::Color3B(i & 255, 0, 0)); });
}
BENCHMARK(BM_NodeSetColorRecord)->Unit(benchmark::kMillisecond);

}  // namespace
