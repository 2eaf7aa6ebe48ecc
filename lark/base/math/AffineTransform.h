// 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
//
// It corresponds to the column-major 4x4 matrix with m[0] = a, m[1] = b,
// m[4] = c, m[5] = d, m[12] = tx, m[13] = ty, m[10] = m[15] = 1 and zeros
// elsewhere. Nodes, armature bones and scripts exchange transforms in this
// form; the free functions convert between it and Mat4.
#pragma once

#include "lark/base/math/Mat4.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class AffineTransform {
public:
    float a;
    float b;
    float c;
    float d;
    float tx;
    float ty;

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

constexpr AffineTransform makeAffineTransform(float a, float b, float c, float d, float tx, float ty) {
    return AffineTransform{a, b, c, d, tx, ty};
}

// Computed in double precision and narrowed to float.
Vec2 pointApplyAffineTransform(const Vec2& point, const AffineTransform& t);

// The x and y of m * (x, y, 0, 1).
Vec2 applyTransformToPoint(const Vec2& point, const Mat4& m);

// Axis-aligned bounding box of the rectangle's four transformed corners.
Rect applyAffineTransformToRect(const Rect& rect, const AffineTransform& t);
Rect applyTransformToRect(const Rect& rect, const Mat4& m);

// The transform that applies t1 first, then t2.
AffineTransform concatAffineTransforms(const AffineTransform& t1, const AffineTransform& t2);

// The matrix product t1 * t2.
Mat4 concatTransforms(const Mat4& t1, const Mat4& t2);

// The inverse. The determinant is not tested: a singular transform gives
// infinite or NaN fields, which callers that know their transforms are
// invertible never see.
AffineTransform invertAffineTransform(const AffineTransform& t);

// Writes all 16 elements of the matrix that corresponds to t.
void affineTransformToMatrix(const AffineTransform& t, float* m);

// a, b, c, d, tx, ty from m[0], m[1], m[4], m[5], m[12], m[13]; the other
// elements are ignored.
void matrixToAffineTransform(const float* m, AffineTransform* t);

}  // namespace lark
