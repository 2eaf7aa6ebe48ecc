// Cost of one visit over trees of 10k and 100k plain nodes, flat (all
// children of one root) and 10 deep (a root over chains of 10), with the
// tree static (no node changed since the last visit: no matrix is rebuilt)
// or all moving (every node changes its position before each visit).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"

namespace {

using lark::Mat4;
using lark::Node;

// Seconds per visited node, shown as ns in the report.
benchmark::Counter perNode(int64_t nodes) {
    return benchmark::Counter(static_cast<double>(nodes),
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Builds the tree under a retained root; every node is listed in `all`.
Node* buildTree(int64_t count, int64_t depth, std::vector<Node*>* all) {
    Node* root = new Node();
    all->reserve(static_cast<std::size_t>(count));
    Node* tip = root;
    for (int64_t i = 0; i < count; ++i) {
        if (i % depth == 0) {
            tip = root;
        }
        Node* child = new Node();
        child->setPosition(1.0f, 1.0f);
        child->setRotation(static_cast<float>(i % 360));
        tip->addChild(child);
        child->release();
        all->push_back(child);
        tip = child;
    }
    return root;
}

void BM_Visit(benchmark::State& state) {
    const int64_t count = state.range(0);
    const int64_t depth = state.range(1);
    const bool moving = state.range(2) != 0;
    lark::Director::getInstance();

    std::vector<Node*> all;
    Node* root = buildTree(count, depth, &all);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    float offset = 0.0f;
    for (auto _ : state) {
        if (moving) {
            offset += 1.0f;
            for (Node* node : all) {
                node->setPosition(offset, 1.0f);
            }
        }
        root->visit(nullptr, Mat4::IDENTITY, 0);
    }
    state.counters["per_node"] = perNode(state.iterations() * count);
    root->release();
}

// Arguments: node count, chain depth (1: flat), moving.
BENCHMARK(BM_Visit)
    ->ArgNames({"nodes", "depth", "moving"})
    ->Args({10000, 1, 0})
    ->Args({10000, 1, 1})
    ->Args({10000, 10, 0})
    ->Args({10000, 10, 1})
    ->Args({100000, 1, 0})
    ->Args({100000, 1, 1})
    ->Args({100000, 10, 0})
    ->Args({100000, 10, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
