// Cost of the scheduler's hot paths: one update over 10k per-frame entries
// and 10k timers (per entry), scheduling and unscheduling one target while
// 10k others are registered, and the cross-thread queue under 1..8 posting
// threads (functions per second, drained by one main thread).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "lark/base/Scheduler.h"

namespace {

using lark::kRepeatForever;
using lark::Scheduler;

constexpr int kTargets = 10000;

// Seconds per processed entry, shown as ns in the report.
benchmark::Counter perEntry(int64_t entries) {
    return benchmark::Counter(static_cast<double>(entries),
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Times one update per iteration over `entries` scheduled entries.
void runFrames(benchmark::State& state, Scheduler& scheduler, int64_t& calls, int64_t entries) {
    for (auto _ : state) {
        scheduler.update(0.016f);
    }
    benchmark::DoNotOptimize(calls);
    state.counters["per_entry"] = perEntry(state.iterations() * entries);
}

void BM_UpdatePerFrame(benchmark::State& state) {
    Scheduler scheduler;
    std::vector<int> targets(kTargets);
    int64_t calls = 0;
    const bool mixed = state.range(0) != 0;
    for (int i = 0; i < kTargets; ++i) {
        const int32_t priority = mixed ? (i % 5) - 2 : 0;
        scheduler.schedulePerFrame([&calls](float) { ++calls; }, &targets[static_cast<std::size_t>(i)],
                                   priority, false);
    }
    runFrames(state, scheduler, calls, kTargets);
}
BENCHMARK(BM_UpdatePerFrame)->ArgName("mixed_priorities")->Arg(0)->Arg(1);

void BM_UpdateTimers(benchmark::State& state) {
    Scheduler scheduler;
    std::vector<int> targets(kTargets);
    int64_t calls = 0;
    // Interval 0 fires every frame; 0.1 s mostly only counts time.
    const float interval = static_cast<float>(state.range(0)) / 10.0f;
    for (int i = 0; i < kTargets; ++i) {
        scheduler.schedule([&calls](float) { ++calls; }, &targets[static_cast<std::size_t>(i)], interval,
                           kRepeatForever, 0.0f, false, "tick");
    }
    runFrames(state, scheduler, calls, kTargets);
}
BENCHMARK(BM_UpdateTimers)->ArgName("interval_tenths")->Arg(0)->Arg(1);

void BM_UpdatePerFrameAndTimers(benchmark::State& state) {
    Scheduler scheduler;
    std::vector<int> targets(kTargets * 2);
    int64_t calls = 0;
    for (int i = 0; i < kTargets; ++i) {
        scheduler.schedulePerFrame([&calls](float) { ++calls; }, &targets[static_cast<std::size_t>(i)], 0,
                                   false);
        scheduler.schedule([&calls](float) { ++calls; }, &targets[static_cast<std::size_t>(kTargets + i)],
                           0.0f, kRepeatForever, 0.0f, false, "tick");
    }
    runFrames(state, scheduler, calls, kTargets * 2);
}
BENCHMARK(BM_UpdatePerFrameAndTimers);

// One target comes and goes while 10k others hold a timer and a per-frame update.
void populate(Scheduler& scheduler, std::vector<int>& targets) {
    for (int& target : targets) {
        scheduler.schedulePerFrame([](float) {}, &target, 0, false);
        scheduler.schedule([](float) {}, &target, 1.0f, kRepeatForever, 0.0f, false, "other");
    }
}

void BM_ScheduleUnscheduleTimer(benchmark::State& state) {
    Scheduler scheduler;
    std::vector<int> targets(kTargets);
    populate(scheduler, targets);
    int target = 0;
    for (auto _ : state) {
        scheduler.schedule([](float) {}, &target, 1.0f, kRepeatForever, 0.0f, false, "key");
        scheduler.unschedule("key", &target);
    }
}
BENCHMARK(BM_ScheduleUnscheduleTimer);

void BM_ScheduleUnschedulePerFrame(benchmark::State& state) {
    Scheduler scheduler;
    std::vector<int> targets(kTargets);
    populate(scheduler, targets);
    int target = 0;
    for (auto _ : state) {
        scheduler.schedulePerFrame([](float) {}, &target, 0, false);
        scheduler.unscheduleUpdate(&target);
    }
}
BENCHMARK(BM_ScheduleUnschedulePerFrame);

void BM_UnscheduleAllForTarget(benchmark::State& state) {
    Scheduler scheduler;
    std::vector<int> targets(kTargets);
    populate(scheduler, targets);
    int target = 0;
    for (auto _ : state) {
        scheduler.schedulePerFrame([](float) {}, &target, 0, false);
        scheduler.schedule([](float) {}, &target, 1.0f, kRepeatForever, 0.0f, false, "key");
        scheduler.unscheduleAllForTarget(&target);
    }
}
BENCHMARK(BM_UnscheduleAllForTarget);

// Thread 0 is also the main thread: it drains the queue once per iteration.
constexpr int kPostsPerIteration = 64;
Scheduler* g_sharedScheduler = nullptr;
int64_t g_performed = 0;

void BM_CrossThreadQueue(benchmark::State& state) {
    if (state.thread_index() == 0) {
        g_sharedScheduler = new Scheduler();
        g_performed = 0;
    }
    for (auto _ : state) {
        for (int i = 0; i < kPostsPerIteration; ++i) {
            g_sharedScheduler->performFunctionInMainThread([] { ++g_performed; });
        }
        if (state.thread_index() == 0) {
            g_sharedScheduler->update(0.0f);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPostsPerIteration);
    if (state.thread_index() == 0) {
        g_sharedScheduler->update(0.0f);
        benchmark::DoNotOptimize(g_performed);
        g_sharedScheduler->release();
        g_sharedScheduler = nullptr;
    }
}
BENCHMARK(BM_CrossThreadQueue)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
