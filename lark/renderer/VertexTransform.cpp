// Vertex transform of the batch: identity, 2D affine and full 4x4 paths.
#include "lark/renderer/VertexTransform.h"

#include <cstring>

namespace lark {

namespace {

enum class TransformKind { IDENTITY, AFFINE_2D, FULL };

// Column-major storage: m[12], m[13], m[14] translate.
TransformKind classify(const float* m) {
    // z must come out as it went in and must not feed x or y.
    if (m[2] != 0.0f || m[6] != 0.0f || m[8] != 0.0f || m[9] != 0.0f || m[10] != 1.0f || m[14] != 0.0f) {
        return TransformKind::FULL;
    }
    if (m[0] == 1.0f && m[1] == 0.0f && m[4] == 0.0f && m[5] == 1.0f && m[12] == 0.0f && m[13] == 0.0f) {
        return TransformKind::IDENTITY;
    }
    return TransformKind::AFFINE_2D;
}

void transformAffine2D(const V3F_C4B_T2F* src, V3F_C4B_T2F* dst, int32_t count, const float* m) {
    const float a = m[0];
    const float b = m[1];
    const float c = m[4];
    const float d = m[5];
    const float tx = m[12];
    const float ty = m[13];
    for (int32_t i = 0; i < count; ++i) {
        const V3F_C4B_T2F& in = src[i];
        V3F_C4B_T2F& out = dst[i];
        const float x = in.vertices.x;
        const float y = in.vertices.y;
        out.vertices.x = x * a + y * c + tx;
        out.vertices.y = x * b + y * d + ty;
        out.vertices.z = in.vertices.z;
        out.colors = in.colors;
        out.texCoords = in.texCoords;
    }
}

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
    if (count <= 0) {
        return;
    }
    switch (classify(mv.m)) {
        case TransformKind::IDENTITY:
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
