/*
 * Compares transformVertices with results obtained another way: a matrix product written out by
 * hand for matrices of many shapes, and one-vertex calls for a batch of four. Positions go through
 * the matrix while colours and texture coordinates must come out unchanged. The comparison with
 * the hand-written product allows for float rounding, the one between the two batch sizes does
 * not. A count of zero or below must leave the output as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/VertexTransform.h"

namespace lark {
namespace {

// The point (x, y, z, 1) through a column-major 4x4, written out by hand.
Vec3 reference(const Mat4& m, const Vec3& p) {
    // The bottom row, a[3], a[7], a[11] and a[15], is left out: w is neither computed nor divided
    // by, so a projective row must not change the result.
    const float* a = m.m;
    return Vec3(a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12], a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
                a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]);
}

// Expects exactly 16 values, one column after another, which puts the translation in the 13th to
// 15th.
Mat4 matrix(std::initializer_list<float> columnMajor) {
    Mat4 m;
    int i = 0;
    for (float v : columnMajor) {
        m.m[i++] = v;
    }
    return m;
}

TEST(VertexTransform, EveryKindOfMatrixGivesTheFullProduct) {
    const float c = std::cos(0.7f);
    const float s = std::sin(0.7f);
    // Plain 2D matrices stand beside ones in which z matters, so a shortcut that drops a needed
    // term shows up. In "z feeding x", x gains 0.5 * z: vertex 0 at (-4, 10, -1) must become
    // (-4.5, 10, -1).
    const struct {
        const char* name;
        Mat4 m;
    } cases[] = {
        {"identity", Mat4::IDENTITY},
        {"translation", matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 12.5f, -3, 0, 1})},
        {"2D rotation, scale and translation",
         matrix({2 * c, 2 * s, 0, 0, -3 * s, 3 * c, 0, 0, 0, 0, 1, 0, 40, 7, 0, 1})},
        {"2D skew with a projective last row",
         matrix({1, 0.5f, 0, 0.25f, 0.3f, 1, 0, 2, 0, 0, 1, 3, 5, 6, 0, 4})},
        {"z translation", matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 9, 1})},
        {"z scale", matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1})},
        {"rotation about x", matrix({1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 1, 2, 3, 1})},
        {"z feeding x", matrix({1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1})},
    };
    // Every vertex has its own values, so data taken from a neighbour is noticed. Vertex 4 is at
    // (10, -6, 2) with red 160 and alpha 251.
    std::vector<V3F_C4B_T2F> in(5);
    for (size_t i = 0; i < in.size(); ++i) {
        const auto f = static_cast<float>(i);
        in[i].vertices = Vec3(f * 3.5f - 4.0f, 10.0f - f * f, f * 0.75f - 1.0f);
        in[i].colors = Color4B(static_cast<uint8_t>(i * 40), 7, 200, static_cast<uint8_t>(255 - i));
        in[i].texCoords.u = f * 0.1f;
        in[i].texCoords.v = 1.0f - f * 0.2f;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<V3F_C4B_T2F> out(in.size());
        transformVertices(in.data(), out.data(), static_cast<int32_t>(in.size()), c.m);
        for (size_t i = 0; i < in.size(); ++i) {
            const Vec3 expected = reference(c.m, in[i].vertices);
            // Summing the terms in another order may change the last bits, hence the float
            // comparison. The fields below are only copied and must match exactly.
            EXPECT_FLOAT_EQ(out[i].vertices.x, expected.x) << i;
            EXPECT_FLOAT_EQ(out[i].vertices.y, expected.y) << i;
            EXPECT_FLOAT_EQ(out[i].vertices.z, expected.z) << i;
            EXPECT_EQ(out[i].colors, in[i].colors) << i;
            EXPECT_EQ(out[i].texCoords.u, in[i].texCoords.u) << i;
            EXPECT_EQ(out[i].texCoords.v, in[i].texCoords.v) << i;
        }
    }
}

// A quad takes its own path: it must give the bits the one-vertex path
// gives, for any 2D matrix and any vertices.
TEST(VertexTransform, AQuadGivesTheBitsOfOneVertexAtATime) {
    // The fixed seed repeats the same inputs on each run, so a failing round can be run again.
    std::mt19937 random(20261214);
    std::uniform_real_distribution<float> value(-500.0f, 500.0f);
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const float c = unit(random);
        const float s = unit(random);
        // The third column and the zero z translation make this a 2D matrix: z passes through and
        // does not affect x or y.
        const Mat4 m =
            matrix({c, s, 0, 0, -s * unit(random), c, 0, 0, 0, 0, 1, 0, value(random), value(random), 0, 1});
        V3F_C4B_T2F in[4];
        for (int i = 0; i < 4; ++i) {
            in[i].vertices = Vec3(value(random), value(random), value(random));
            in[i].colors = Color4B(static_cast<uint8_t>(round), static_cast<uint8_t>(i), 9, 255);
            in[i].texCoords.u = unit(random);
            in[i].texCoords.v = unit(random);
        }
        V3F_C4B_T2F quad[4];
        V3F_C4B_T2F single[4];
        transformVertices(in, quad, 4, m);
        for (int i = 0; i < 4; ++i) {
            transformVertices(&in[i], &single[i], 1, m);
        }
        // Comparing bytes is stricter than ==, which would accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(quad, single, sizeof quad), 0);
    }
}

TEST(VertexTransform, NothingIsWrittenForNoVertices) {
    V3F_C4B_T2F in;
    V3F_C4B_T2F out;
    // Known values that any write to the position would disturb. The count is signed, so a
    // negative one is tried as well as zero.
    out.vertices = Vec3(1, 2, 3);
    transformVertices(&in, &out, 0, Mat4::IDENTITY);
    transformVertices(&in, &out, -3, Mat4::IDENTITY);
    EXPECT_EQ(out.vertices, Vec3(1, 2, 3));
}

}  // namespace
}  // namespace lark
