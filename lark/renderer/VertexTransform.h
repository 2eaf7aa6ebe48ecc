// Copies vertices into a batch, each position moved into world space.
//
// Most commands of a 2D frame carry the identity or a 2D affine model-view
// (rotation, scale, skew and translation in x and y, z untouched); those
// take shorter paths than the full 4x4 product, with the same result.
#pragma once

#include <cstdint>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/VertexFormats.h"

namespace lark {

// Writes count vertices to dst: positions transformed by mv as the point
// (x, y, z, 1) (no perspective divide), colours and texture coordinates
// unchanged. src and dst must not overlap.
void transformVertices(const V3F_C4B_T2F* src, V3F_C4B_T2F* dst, int32_t count, const Mat4& mv);

}  // namespace lark
