// Throughput of the 3D bounds queries: frustum culling of axis-aligned
// boxes, ray against axis-aligned and oriented boxes, and the oriented box
// separating-axis test.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "lark/base/math/AABB.h"
#include "lark/base/math/Frustum.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/OBB.h"
#include "lark/base/math/Ray.h"

namespace {

using lark::AABB;
using lark::Frustum;
using lark::Mat4;
using lark::OBB;
using lark::Ray;
using lark::Vec3;

// Measures bounds queries over fixed sets of kCount shapes, with the results counted and handed to
// DoNotOptimize so that the calls are not removed. Each builder starts its own Spread from the
// same seed, so a set's values do not depend on which benchmarks ran before. The sets are built
// before the timed loop, and one iteration passes over the whole set, which is why the item count
// is iterations times kCount.
constexpr int kCount = 1024;

// Deterministic spread of values in [-range, range].
class Spread {
public:
    float next(float range) {
        // Unsigned arithmetic wraps modulo 2^32, which this linear congruential step relies on.
        _state = _state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and give a fraction in [0, 1), which is then
        // stretched to [-1, 1). The first call yields 342300 / 16777216 = 0.0204, so about -0.959
        // times range.
        return (static_cast<float>(_state >> 8) / 16777216.0f * 2.0f - 1.0f) * range;
    }

private:
    uint32_t _state = 12345u;
};

std::vector<AABB> makeBoxes() {
    Spread spread;
    std::vector<AABB> boxes;
    boxes.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        const Vec3 center(spread.next(40), spread.next(40), spread.next(40));
        // Half sizes lie between 1 and 3, so the minimum corner stays below the maximum on each
        // axis.
        const Vec3 half(1 + std::fabs(spread.next(2)), 1 + std::fabs(spread.next(2)),
                        1 + std::fabs(spread.next(2)));
        boxes.emplace_back(center - half, center + half);
    }
    return boxes;
}

std::vector<OBB> makeOrientedBoxes() {
    Spread spread;
    std::vector<OBB> boxes(kCount);
    for (OBB& box : boxes) {
        // Up to about half a turn either way around z; the three axes below stay perpendicular and
        // of unit length.
        const float angle = spread.next(3.14159f);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        box.center = Vec3(spread.next(6), spread.next(6), spread.next(6));
        box.xAxis = Vec3(c, s, 0);
        box.yAxis = Vec3(-s, c, 0);
        box.zAxis = Vec3(0, 0, 1);
        box.extents = Vec3(1 + std::fabs(spread.next(1)), 1 + std::fabs(spread.next(1)), 1);
        // The fields are filled directly, so these scaled axes must be kept in step with the axes
        // and extents set above.
        box.extentX = box.xAxis * box.extents.x;
        box.extentY = box.yAxis * box.extents.y;
        box.extentZ = box.zAxis * box.extents.z;
    }
    return boxes;
}

std::vector<Ray> makeRays() {
    Spread spread;
    std::vector<Ray> rays;
    rays.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        const Vec3 origin(spread.next(60), spread.next(60), spread.next(60));
        // The direction runs from the origin of the ray to a point within 5 units of the world's
        // centre on each axis.
        rays.emplace_back(origin,
                          Vec3(0, 0, 0) - origin + Vec3(spread.next(5), spread.next(5), spread.next(5)));
    }
    return rays;
}

void BM_FrustumCullAABB(benchmark::State& state) {
    Mat4 projection;
    Mat4::createPerspective(60, 1.5f, 1, 60, &projection);
    Mat4 view;
    // The eye sits at z = 30 while box centres reach 40 on each axis, so the set has boxes in
    // front of the eye and behind it.
    Mat4::createLookAt(Vec3(0, 0, 30), Vec3(0, 0, 0), Vec3(0, 1, 0), &view);
    Frustum frustum;
    frustum.initFrustum(projection * view);
    const std::vector<AABB> boxes = makeBoxes();
    for (auto _ : state) {
        int culled = 0;
        for (const AABB& box : boxes) {
            culled += frustum.isOutOfFrustum(box) ? 1 : 0;
        }
        benchmark::DoNotOptimize(culled);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FrustumCullAABB);

void BM_RayAABB(benchmark::State& state) {
    const std::vector<Ray> rays = makeRays();
    // Rays and boxes draw six values each from the same seed. With arguments evaluated in the same
    // order in both builders, ray i starts at 1.5 times the centre of box i and heads back past
    // it, so hits are common.
    const std::vector<AABB> boxes = makeBoxes();
    for (auto _ : state) {
        int hits = 0;
        float distance = 0;
        for (int i = 0; i < kCount; ++i) {
            hits += rays[i].intersects(boxes[i], &distance) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(distance);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RayAABB);

void BM_RayOBB(benchmark::State& state) {
    const std::vector<Ray> rays = makeRays();
    const std::vector<OBB> boxes = makeOrientedBoxes();
    for (auto _ : state) {
        int hits = 0;
        float distance = 0;
        for (int i = 0; i < kCount; ++i) {
            hits += rays[i].intersects(boxes[i], &distance) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(distance);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RayOBB);

void BM_OBBIntersects(benchmark::State& state) {
    const std::vector<OBB> boxes = makeOrientedBoxes();
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < kCount; ++i) {
            // 7 and 1024 share no factor, so each box is the second operand exactly once per pass.
            // No box meets itself, since 6i + 1 is odd and cannot be a multiple of 1024. For
            // example, box 0 meets box 1 and box 147 meets box 6.
            hits += boxes[i].intersects(boxes[(i * 7 + 1) % kCount]) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_OBBIntersects);

}  // namespace
