// Conversions between transform records (x, y, skews and scales, angles in
// radians), affine transforms and 4 x 4 matrices, for the bones, the
// displays and the XML reader. Pure functions; no state.
#pragma once

#include "lark/base/math/AffineTransform.h"
#include "lark/base/math/Mat4.h"

namespace larkstudio {

class BaseData;

class TransformMath {
public:
    TransformMath() = delete;

    // A pure rotation (skew x = -skew y) takes both axes from skew x.
    static void baseDataToAffine(const BaseData* record, lark::AffineTransform* affine);
    // Identity first; a, b, c, d to elements 0, 1, 4, 5, x and y to 12, 13.
    static void baseDataToMatrix(const BaseData* record, lark::Mat4* matrix);
    static void affineToBaseData(const lark::AffineTransform& affine, BaseData* record);
    static void matrixToBaseData(const lark::Mat4& matrix, BaseData* record);

    // Position, skews and scales added or subtracted field by field; depth,
    // tween rotation and colour untouched.
    static void addBaseData(BaseData* target, const BaseData* source);
    static void subtractBaseData(BaseData* target, const BaseData* source);

    // The record re-expressed in the parent's space.
    static void makeRelativeToParent(BaseData* record, const BaseData* parent);
};

}  // namespace larkstudio
