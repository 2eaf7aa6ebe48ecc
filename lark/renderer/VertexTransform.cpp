// Vertex transform of the batch: identity, 2D affine and full 4x4 paths.
#include "lark/renderer/VertexTransform.h"

#include <cstring>

#include "lark/base/math/FloatBits.h"

namespace lark {

namespace {

// The cheapest path that still gives the full product's result, chosen by classify() for each
// call.
enum class TransformKind { IDENTITY, AFFINE_2D, FULL };

// Column-major storage: m[12], m[13], m[14] translate.
TransformKind classify(const float* m) {
    using float_bits::of;
    // z must come out as it went in and must not feed x or y.
    if (!float_bits::isOne(m[10]) ||
        !float_bits::allZero(of(m[2]) | of(m[6]) | of(m[8]) | of(m[9]) | of(m[14]))) {
        // For example, m[14] = 5 moves z, which the 2D path would leave unchanged.
        return TransformKind::FULL;
    }
    // Reached only once z is known to be independent, so the six remaining x and y entries decide.
    // A pure translation with m[12] = 10 fails here and becomes AFFINE_2D.
    if (float_bits::isOne(m[0]) && float_bits::isOne(m[5]) &&
        float_bits::allZero(of(m[1]) | of(m[4]) | of(m[12]) | of(m[13]))) {
        return TransformKind::IDENTITY;
    }
    return TransformKind::AFFINE_2D;
}

// One vertex of the 2D affine path.
inline void transformAffine2DVertex(const V3F_C4B_T2F& in, V3F_C4B_T2F& out, float a, float b, float c,
                                    float d, float tx, float ty) {
    const float x = in.vertices.x;
    const float y = in.vertices.y;
    // A quarter turn with a = 0, b = 1, c = -1, d = 0 and tx = 10, ty = 0 takes (2, 3) to x = -3 +
    // 10 = 7 and y = 2.
    out.vertices.x = x * a + y * c + tx;
    out.vertices.y = x * b + y * d + ty;
    out.vertices.z = in.vertices.z;
    out.colors = in.colors;
    out.texCoords = in.texCoords;
}

void transformAffine2D(const V3F_C4B_T2F* src, V3F_C4B_T2F* dst, int32_t count, const float* m) {
    const float a = m[0];
    const float b = m[1];
    const float c = m[4];
    const float d = m[5];
    const float tx = m[12];
    const float ty = m[13];
    if (count == 4) {
        // A quad, the common case: written out, without the loop.
        transformAffine2DVertex(src[0], dst[0], a, b, c, d, tx, ty);
        transformAffine2DVertex(src[1], dst[1], a, b, c, d, tx, ty);
        transformAffine2DVertex(src[2], dst[2], a, b, c, d, tx, ty);
        transformAffine2DVertex(src[3], dst[3], a, b, c, d, tx, ty);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        transformAffine2DVertex(src[i], dst[i], a, b, c, d, tx, ty);
    }
}

// Computes the upper three rows of the product, with w taken as 1. The bottom row, m[3], m[7],
// m[11] and m[15], is not read, so classify() need not test it either.
void transformFull(const V3F_C4B_T2F* src, V3F_C4B_T2F* dst, int32_t count, const float* m) {
    for (int32_t i = 0; i < count; ++i) {
        const V3F_C4B_T2F& in = src[i];
        V3F_C4B_T2F& out = dst[i];
        const float x = in.vertices.x;
        const float y = in.vertices.y;
        const float z = in.vertices.z;
        out.vertices.x = x * m[0] + y * m[4] + z * m[8] + m[12];
        out.vertices.y = x * m[1] + y * m[5] + z * m[9] + m[13];
        out.vertices.z = x * m[2] + y * m[6] + z * m[10] + m[14];
        out.colors = in.colors;
        out.texCoords = in.texCoords;
    }
}

}  // namespace

void transformVertices(const V3F_C4B_T2F* src, V3F_C4B_T2F* dst, int32_t count, const Mat4& mv) {
    // Besides skipping empty input, this keeps a negative count from turning into a huge size in
    // the memcpy below.
    if (count <= 0) {
        return;
    }
    switch (classify(mv.m)) {
        case TransformKind::IDENTITY:
            // Whole records are copied, colours and texture coordinates included; a quad is 4 * 24
            // = 96 bytes.
            std::memcpy(dst, src, sizeof(V3F_C4B_T2F) * static_cast<size_t>(count));
            break;
        case TransformKind::AFFINE_2D:
            transformAffine2D(src, dst, count, mv.m);
            break;
        case TransformKind::FULL:
            transformFull(src, dst, count, mv.m);
            break;
    }
}

}  // namespace lark
