// sendActionsForControlEvents to 1,000 target-action pairs on one bit,
// beside calling 1,000 function objects directly that do the same work (a
// member function of a target counting its calls). Counters: median
// microseconds of one dispatch of each and their ratio (control over
// direct).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "bench/extensions/views/ViewsStage.h"
#include "lark/extensions/Control.h"

namespace {

using namespace lark;
using extension::Control;

// Compares the cost of a control's event dispatch with direct calls through std::function. Both
// routes reach the same targets, so each iteration calls every target twice, once per route, and
// times the routes separately. The control's time is what the benchmark reports; the direct time
// appears only in the counters. The call count of one target is checked after the loop.
constexpr int kTargets = 1000;

class CountingTarget : public Ref {
public:
    void heard(Ref* /*sender*/, Control::EventFlag /*event*/) { ++calls; }
    long calls = 0;
};

void BM_ControlDispatchToThousandTargets(benchmark::State& state) {
    // Held by pointer so that a target keeps its address as the vector grows; the control and the
    // lambdas are given that raw address.
    std::vector<std::unique_ptr<CountingTarget>> targets;
    Control* control = Control::create();
    // Holds the control for the whole run; the release at the end pairs with it.
    control->retain();
    std::vector<std::function<void(Ref*, Control::EventFlag)>> direct;
    for (int i = 0; i < kTargets; ++i) {
        targets.push_back(std::make_unique<CountingTarget>());
        CountingTarget* target = targets.back().get();
        control->addTargetWithActionForControlEvents(
            target, static_cast<Control::ActionHandler>(&CountingTarget::heard), Control::VALUE_UPDATED);
        direct.emplace_back(
            [target](Ref* sender, Control::EventFlag event) { target->heard(sender, event); });
    }
    std::vector<double> controlTimes;
    std::vector<double> directTimes;
    for (auto _ : state) {
        const double viaControl =
            bench::microsecondsOf([&]() { control->sendActionsForControlEvents(Control::VALUE_UPDATED); });
        directTimes.push_back(bench::microsecondsOf([&]() {
            for (auto& call : direct) {
                call(control, Control::VALUE_UPDATED);
            }
        }));
        controlTimes.push_back(viaControl);
        // Manual time is in seconds, so 250 microseconds become 0.00025.
        state.SetIterationTime(viaControl / 1e6);
    }
    // Two calls per iteration: 3000 iterations must leave the count at 6000. The first target
    // stands for the rest.
    if (targets.front()->calls != 2 * static_cast<long>(controlTimes.size())) {
        state.SkipWithError("a target missed a call");
    }
    const double controlMedian = bench::medianOf(controlTimes);
    const double directMedian = bench::medianOf(directTimes);
    state.counters["control_us"] = controlMedian;
    state.counters["direct_us"] = directMedian;
    state.counters["control_over_direct"] = directMedian > 0.0 ? controlMedian / directMedian : 0.0;
    control->release();
    // The targets are still alive here, since locals are destroyed only on return, after the
    // control is released and the pool emptied.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

BENCHMARK(BM_ControlDispatchToThousandTargets)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000);

}  // namespace
