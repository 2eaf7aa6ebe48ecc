// Cost of visiting a chain of 100 nested clipping nodes (each with a plain
// stencil node, the innermost with one plain child) beside a chain of 100
// nested plain nodes, measured in the same iterations. Visiting queues the
// clipping nodes' groups and stencil steps with the director's renderer,
// which has no GL view here, so rendering only forgets the queues; that
// step is not timed. Reported: microseconds per visit of each chain and
// their ratio (clipping over plain).
#include <benchmark/benchmark.h>

#include <chrono>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/ClippingNode.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"

namespace {

using lark::ClippingNode;
using lark::Mat4;
using lark::Node;

constexpr int kDepth = 100;

// A retained root over a chain of kDepth nodes made by `make`, ending in a
// plain child.
template <typename MakeNode>
Node* buildChain(MakeNode make) {
    Node* root = new Node();
    Node* tip = root;
    for (int i = 0; i < kDepth; ++i) {
        Node* node = make();
        node->setPosition(1.0f, 1.0f);
        tip->addChild(node);
        tip = node;
    }
    tip->addChild(Node::create());
    return root;
}

double visitMicroseconds(Node* root, lark::Renderer* renderer) {
    const auto start = std::chrono::steady_clock::now();
    root->visit(renderer, Mat4::IDENTITY, 0);
    const auto end = std::chrono::steady_clock::now();
    // Forgets the queued commands (no GL view): not part of the visit.
    renderer->render();
    return std::chrono::duration<double, std::micro>(end - start).count();
}

void BM_NestedClippingVisit(benchmark::State& state) {
    lark::Renderer* renderer = lark::Director::getInstance()->getRenderer();
    Node* clipping = buildChain([]() { return ClippingNode::create(Node::create()); });
    Node* plain = buildChain([]() { return Node::create(); });
    // First visits build every matrix; the timed ones find nothing changed.
    visitMicroseconds(clipping, renderer);
    visitMicroseconds(plain, renderer);

    double clippingTotal = 0.0;
    double plainTotal = 0.0;
    for (auto _ : state) {
        const double clippingTime = visitMicroseconds(clipping, renderer);
        plainTotal += visitMicroseconds(plain, renderer);
        clippingTotal += clippingTime;
        state.SetIterationTime(clippingTime / 1e6);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["clipping_us"] = clippingTotal / iterations;
    state.counters["plain_us"] = plainTotal / iterations;
    state.counters["ratio"] = plainTotal > 0.0 ? clippingTotal / plainTotal : 0.0;
    clipping->release();
    plain->release();
}

BENCHMARK(BM_NestedClippingVisit)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
