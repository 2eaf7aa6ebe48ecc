// Reference counting and the autorelease pool: the per-object cost paid by
// every engine object, and the end-of-frame drain.
#include <benchmark/benchmark.h>

#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/Ref.h"

namespace {

class Object : public lark::Ref {};

void BM_RetainRelease(benchmark::State& state) {
    auto* object = new Object();
    for (auto _ : state) {
        object->retain();
        benchmark::DoNotOptimize(object);
        object->release();
        benchmark::ClobberMemory();
    }
    object->release();
}
BENCHMARK(BM_RetainRelease);

// Pool cost alone: objects kept alive by the benchmark, so a drain only
// decrements counts. "frames_reallocating" counts the frames (over the whole
// run) in which autoreleasing had to grow the pool's array: 0 while a frame
// fits the reserved slots, and only the first two frames at a new high-water
// mark otherwise (the pool alternates between two arrays that keep their
// capacity).
void BM_AutoreleaseAndDrainFrame(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    lark::AutoreleasePool pool("bench pool");
    std::vector<Object*> objects(count);
    for (auto& object : objects) {
        object = new Object();
    }
    int64_t framesReallocating = 0;
    for (auto _ : state) {
        const std::size_t capacityBefore = pool.getCapacity();
        for (Object* object : objects) {
            object->retain();
            object->autorelease();
        }
        if (pool.getCapacity() != capacityBefore) {
            ++framesReallocating;
        }
        pool.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["frames_reallocating"] = static_cast<double>(framesReallocating);
    state.counters["capacity"] = static_cast<double>(pool.getCapacity());
    for (Object* object : objects) {
        object->release();
    }
}
BENCHMARK(BM_AutoreleaseAndDrainFrame)->Arg(100)->Arg(150)->Arg(100000);

// A frame as the engine sees it: objects created, autoreleased, deleted by
// the drain.
void BM_CreateAutoreleaseDrainFrame(benchmark::State& state) {
    const auto count = state.range(0);
    lark::AutoreleasePool pool("bench pool");
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i) {
            (new Object())->autorelease();
        }
        pool.clear();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["capacity"] = static_cast<double>(pool.getCapacity());
}
BENCHMARK(BM_CreateAutoreleaseDrainFrame)->Arg(100)->Arg(100000);

}  // namespace
