// Building, copying and moving value trees: the shapes property lists and
// editor files produce (a wide map of mixed scalars, a nested document).
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "lark/base/Value.h"

namespace {

using lark::Value;
using lark::ValueMap;
using lark::ValueVector;

// Times how Value trees are built, copied, assigned and moved. buildMixedMap makes the wide shape,
// cycling through five kinds of value by index, so 1000 entries hold 200 of each kind; buildNested
// makes the deep shape by recursion. Build benchmarks construct the tree inside the timed loop,
// while copy and move benchmarks prepare the source before it. Values created inside a loop are
// also destroyed there, so their destruction is part of the time.
ValueMap buildMixedMap(int entries) {
    ValueMap map;
    map.reserve(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        std::string key = "key" + std::to_string(i);
        switch (i % 5) {
            case 0:
                map.emplace(std::move(key), Value(i));
                break;
            case 1:
                map.emplace(std::move(key), Value(static_cast<float>(i) * 0.5f));
                break;
            case 2:
                map.emplace(std::move(key), Value("text value " + std::to_string(i)));
                break;
            case 3:
                // Index 3 gives false and index 8 gives true, so both booleans occur.
                map.emplace(std::move(key), Value(i % 2 == 0));
                break;
            default:
                map.emplace(std::move(key), Value(ValueVector{Value(i), Value(1.5), Value("x")}));
                break;
        }
    }
    return map;
}

// A document of maps and vectors, fanout wide at each of depth levels.
Value buildNested(int depth, int fanout) {
    // Ends the recursion; a negative depth would never reach it.
    if (depth == 0) return Value("leaf");
    ValueMap map;
    ValueVector list;
    for (int i = 0; i < fanout; ++i) {
        // Each level multiplies the subtrees by fanout: depth 4 and fanout 6 give 1 + 6 + 36 + 216
        // = 259 maps and 1296 leaves.
        map.emplace("child" + std::to_string(i), buildNested(depth - 1, fanout));
        list.emplace_back(i);
    }
    // Added once after the loop, so a map ends up with fanout + 1 entries.
    map.emplace("list", Value(std::move(list)));
    return Value(std::move(map));
}

void BM_MixedMapBuild(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Value value(buildMixedMap(entries));
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_MixedMapBuild)->Arg(1000);

void BM_MixedMapCopy(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const Value source(buildMixedMap(entries));
    for (auto _ : state) {
        Value copy(source);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_MixedMapCopy)->Arg(1000);

// Copy-assigning onto a map value reuses the owned map.
void BM_MixedMapCopyAssign(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const Value source(buildMixedMap(entries));
    // Starting from an empty map makes even the first assignment go from map to map; later ones
    // meet the entries left by the previous iteration.
    Value target(ValueMap{});
    for (auto _ : state) {
        target = source;
        benchmark::DoNotOptimize(target);
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_MixedMapCopyAssign)->Arg(1000);

void BM_NestedBuild(benchmark::State& state) {
    for (auto _ : state) {
        Value value = buildNested(4, 6);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_NestedBuild);

void BM_NestedCopy(benchmark::State& state) {
    const Value source = buildNested(4, 6);
    for (auto _ : state) {
        Value copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_NestedCopy);

// Moves hand the payload over: no allocation, whatever the tree's size.
void BM_NestedMove(benchmark::State& state) {
    Value a = buildNested(4, 6);
    Value b;
    for (auto _ : state) {
        b = std::move(a);
        // Moving back returns the tree to a, so the next iteration again starts with the full
        // tree. One iteration therefore measures two move assignments.
        a = std::move(b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_NestedMove);

void BM_VectorOfScalarsBuild(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ValueVector vector;
        // Room for all elements is reserved first, so the time does not include repeated growth of
        // the vector.
        vector.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) vector.emplace_back(i);
        Value value(std::move(vector));
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_VectorOfScalarsBuild)->Arg(1000);

}  // namespace
