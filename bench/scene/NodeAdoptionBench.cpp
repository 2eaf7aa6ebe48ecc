// Cost of adopting a node at the bottom of the deepest chain a tree may hold
// (lark::kMaxNodeTreeDepth levels) beside adopting as many siblings under one
// root, in the same run: each adoption walks up its new parent's ancestors
// once, so the chain's cost per node grows with its depth, bounded by the
// tree's bound, and a leaf's subtree is never walked. Read the two rates as
// a ratio.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scene/NodeTreeBounds.h"

namespace {

using lark::Node;

benchmark::Counter perNode(int64_t nodes) {
    return benchmark::Counter(static_cast<double>(nodes),
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Builds `count` nodes under a root, each the child of the previous one
// (chain) or of the root (siblings), and frees them.
void build(int64_t count, bool chain) {
    Node* root = new Node();
    Node* tip = root;
    for (int64_t i = 1; i < count; ++i) {
        Node* child = new Node();
        tip->addChild(child);
        child->release();
        if (chain) {
            tip = child;
        }
    }
    root->release();
}

void BM_AdoptChain(benchmark::State& state) {
    lark::Director::getInstance();
    const auto levels = static_cast<int64_t>(lark::kMaxNodeTreeDepth);
    for (auto _ : state) {
        build(levels, true);
    }
    state.counters["per_node"] = perNode(levels * static_cast<int64_t>(state.iterations()));
}

void BM_AdoptSiblings(benchmark::State& state) {
    lark::Director::getInstance();
    const auto count = static_cast<int64_t>(lark::kMaxNodeTreeDepth);
    for (auto _ : state) {
        build(count, false);
    }
    state.counters["per_node"] = perNode(count * static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_AdoptSiblings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdoptChain)->Unit(benchmark::kMicrosecond);

}  // namespace
