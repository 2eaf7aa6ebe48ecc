// Matrix products, point transforms and normalising, each beside a plain
// scalar loop that the engine's version must not fall behind.
#include <benchmark/benchmark.h>

#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"

namespace {

// Compares Mat4 products and point transforms with hand-written loops over the same inputs, and
// times Vec2 and Vec3 normalising by themselves. The inputs come from index formulas, so they are
// equal in each run and for both sides of a pair. Each result passes through DoNotOptimize inside
// the inner loop; otherwise the compiler could drop work whose output is overwritten by the next
// step.
constexpr int kCount = 256;

std::vector<lark::Mat4> makeMatrices() {
    std::vector<lark::Mat4> matrices(kCount);
    for (int i = 0; i < kCount; ++i) {
        // Entries range from -0.4 to 0.56; matrix 1 starts with 16 * 0.01 - 0.4 = -0.24.
        for (int e = 0; e < 16; ++e) matrices[i].m[e] = 0.01f * static_cast<float>((i * 16 + e) % 97) - 0.4f;
    }
    return matrices;
}

std::vector<lark::Vec3> makePoints() {
    std::vector<lark::Vec3> points(kCount);
    for (int i = 0; i < kCount; ++i) {
        // No point has zero length, even with z dropped: x is 0 only for i = 0, where y is 3.
        points[i] = lark::Vec3(0.5f * static_cast<float>(i), 3.0f - static_cast<float>(i % 7),
                               0.25f * static_cast<float>(i % 5));
    }
    return points;
}

// The textbook column-major product.
void plainMultiply(const float* a, const float* b, float* out) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            // Element (row, column) is at 4 * column + row, so out[4] is a[0]*b[4] + a[4]*b[5] +
            // a[8]*b[6] + a[12]*b[7]. The output must not overlap either input, because entries
            // are still read after the first ones are written.
            for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    }
}

void BM_Mat4Multiply(benchmark::State& state) {
    const std::vector<lark::Mat4> matrices = makeMatrices();
    lark::Mat4 result;
    for (auto _ : state) {
        // Neighbours are multiplied, so 256 matrices give 255 products, the number used for the
        // item count.
        for (int i = 0; i + 1 < kCount; ++i) {
            lark::Mat4::multiply(matrices[i], matrices[i + 1], &result);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
BENCHMARK(BM_Mat4Multiply);

void BM_Mat4MultiplyPlainLoop(benchmark::State& state) {
    const std::vector<lark::Mat4> matrices = makeMatrices();
    lark::Mat4 result;
    for (auto _ : state) {
        for (int i = 0; i + 1 < kCount; ++i) {
            plainMultiply(matrices[i].m, matrices[i + 1].m, result.m);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
BENCHMARK(BM_Mat4MultiplyPlainLoop);

void BM_Mat4TransformPoint(benchmark::State& state) {
    const lark::Mat4 m = makeMatrices()[3];
    const std::vector<lark::Vec3> points = makePoints();
    lark::Vec3 out;
    for (auto _ : state) {
        for (const lark::Vec3& p : points) {
            m.transformPoint(p, &out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Mat4TransformPoint);

void BM_Mat4TransformPointPlainLoop(benchmark::State& state) {
    const lark::Mat4 m = makeMatrices()[3];
    const std::vector<lark::Vec3> points = makePoints();
    lark::Vec3 out;
    for (auto _ : state) {
        for (const lark::Vec3& p : points) {
            // The fourth component of 1 brings in the translation held in m[12] to m[14].
            const float in[4] = {p.x, p.y, p.z, 1.0f};
            float r[3];
            // Only three rows are computed, with no division by a fourth component.
            for (int row = 0; row < 3; ++row) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) sum += m.m[4 * k + row] * in[k];
                r[row] = sum;
            }
            out.set(r[0], r[1], r[2]);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Mat4TransformPointPlainLoop);

void BM_Vec2Normalize(benchmark::State& state) {
    const std::vector<lark::Vec3> points = makePoints();
    for (auto _ : state) {
        for (const lark::Vec3& p : points) {
            // A new vector is made from the point each time, since normalising in place would
            // leave later passes with unit vectors.
            lark::Vec2 v(p.x, p.y);
            v.normalize();
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Vec2Normalize);

void BM_Vec3Normalize(benchmark::State& state) {
    const std::vector<lark::Vec3> points = makePoints();
    for (auto _ : state) {
        for (const lark::Vec3& p : points) {
            // The copy keeps the shared points unnormalised for the next pass.
            lark::Vec3 v = p;
            v.normalize();
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Vec3Normalize);

}  // namespace
