// Cost of AutoPolygon's steps: the ear-clipping triangulation of star
// outlines of 100 to 10k points (every other corner reflex, the hard case for
// ear clipping), and the outline pipeline (trace, simplify, grow, triangulate)
// over the alpha of a disc of 64 to 1024 pixels square.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "lark/scene/OutlineExpander.h"
#include "lark/scene/OutlineSimplifier.h"
#include "lark/scene/OutlineTracer.h"
#include "lark/scene/PolygonTriangulator.h"

namespace {

using lark::Vec2;

std::vector<Vec2> star(int64_t points) {
    std::vector<Vec2> outline;
    for (int64_t i = 0; i < points; ++i) {
        const double angle = 2.0 * M_PI * double(i) / double(points);
        const double radius = i % 2 == 0 ? 100.0 : 60.0;
        outline.emplace_back(float(radius * std::cos(angle)), float(radius * std::sin(angle)));
    }
    return outline;
}

void BM_TriangulateStar(benchmark::State& state) {
    const std::vector<Vec2> outline = star(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(lark::triangulateOutline(outline));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TriangulateStar)->RangeMultiplier(10)->Range(100, 10000)->Complexity();

void BM_DiscOutlinePipeline(benchmark::State& state) {
    const uint32_t size = uint32_t(state.range(0));
    std::vector<unsigned char> rgba(size_t(size) * size * 4, 0);
    const double radius = size * 0.4;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const double dx = x + 0.5 - size / 2.0;
            const double dy = y + 0.5 - size / 2.0;
            rgba[(size_t(y) * size + x) * 4 + 3] = dx * dx + dy * dy <= radius * radius ? 255 : 0;
        }
    }
    const lark::OutlineTracer tracer(rgba.data(), size, size, 1.0f);
    const lark::Rect rect(0.0f, 0.0f, float(size), float(size));
    for (auto _ : state) {
        const std::vector<Vec2> traced = tracer.trace(rect, 0.05f).points;
        const std::vector<Vec2> simplified = lark::simplifyOutline(traced, 2.0f);
        const lark::ExpandedOutline grown = lark::expandOutline(simplified, 2.0f, float(size), float(size));
        benchmark::DoNotOptimize(lark::triangulateOutline(grown.points));
    }
}
BENCHMARK(BM_DiscOutlinePipeline)->RangeMultiplier(4)->Range(64, 1024)->Unit(benchmark::kMicrosecond);

}  // namespace
