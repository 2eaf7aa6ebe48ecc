// ActionManager::update over many targets: the per-frame cost of stepping
// every running action (10k targets with 1 to 3 long interval actions each).
#include <benchmark/benchmark.h>

#include <vector>

#include "lark/actions/ActionInterval.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Node.h"

namespace {

// Moves its target a little per update, as a property action would.
class NudgeAction : public lark::ActionInterval {
public:
    static NudgeAction* create(float duration) {
        auto* action = new NudgeAction();
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    void update(float t) override { _target->setPositionX(t); }
};

void BM_ActionManagerUpdate(benchmark::State& state) {
    const int targets = static_cast<int>(state.range(0));
    const int actionsPerTarget = static_cast<int>(state.range(1));
    auto* manager = new lark::ActionManager();
    std::vector<lark::Node*> nodes;
    nodes.reserve(static_cast<size_t>(targets));
    for (int i = 0; i < targets; ++i) {
        lark::Node* node = lark::Node::create();
        node->retain();
        nodes.push_back(node);
        // Between 1 and actionsPerTarget actions, so targets differ.
        const int count = 1 + i % actionsPerTarget;
        for (int a = 0; a < count; ++a) {
            manager->addAction(NudgeAction::create(1.0e9f), node, false);
        }
    }
    lark::PoolManager::getInstance()->getCurrentPool()->clear();

    for (auto _ : state) {
        manager->update(1.0f / 60);
    }
    state.SetItemsProcessed(state.iterations() * targets);

    manager->release();
    for (lark::Node* node : nodes) {
        node->release();
    }
}

}  // namespace

BENCHMARK(BM_ActionManagerUpdate)->Args({10000, 1})->Args({10000, 3})->Unit(benchmark::kMicrosecond);
