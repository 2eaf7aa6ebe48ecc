/*
 * Converts transform records to matrices and back, and does arithmetic on them. Going out, the
 * skews and scales become the images of the two unit axes; coming back, the directions of those
 * images give the skews and their lengths the scales. makeRelativeToParent chains both ways around
 * a matrix product, while the add and subtract pair works on the raw fields without any matrix.
 */
#include "lark/studio/armature/TransformMath.h"

#include <cmath>

#include "lark/base/math/Vec2.h"
#include "lark/studio/armature/ArmatureRecords.h"

namespace larkstudio {

namespace {

// The angle of the y axis measured from the x axis.
constexpr float kArmatureHalfPi = 1.5707964f;

// Skews and scales from the images of the two unit axes.
void axesToBaseData(const lark::Vec2& yAxis, const lark::Vec2& xAxis, BaseData* record) {
    // An upright y axis has an angle of half pi and so gives skew 0. Results lie between minus
    // half pi and one and a half pi, so a skew outside that range returns as an equivalent angle.
    record->skewX = -(std::atan2(yAxis.y, yAxis.x) - kArmatureHalfPi);
    record->skewY = std::atan2(xAxis.y, xAxis.x);
}

}  // namespace

void TransformMath::baseDataToAffine(const BaseData* record, lark::AffineTransform* affine) {
    // Both branches agree for a pure rotation; this one needs two trigonometric calls instead of
    // four. Skews of minus and plus half pi with scales 2 and 3 give a = 0, b = 2, c = -3, d = 0,
    // apart from rounding.
    if (record->skewX == -record->skewY) {
        const float sine = std::sin(record->skewX);
        const float cosine = std::cos(record->skewX);
        affine->a = record->scaleX * cosine;
        affine->b = -record->scaleX * sine;
        affine->c = record->scaleY * sine;
        affine->d = record->scaleY * cosine;
    } else {
        affine->a = record->scaleX * std::cos(record->skewY);
        affine->b = record->scaleX * std::sin(record->skewY);
        affine->c = record->scaleY * std::sin(record->skewX);
        affine->d = record->scaleY * std::cos(record->skewX);
    }
    affine->tx = record->x;
    affine->ty = record->y;
}

void TransformMath::baseDataToMatrix(const BaseData* record, lark::Mat4* matrix) {
    lark::AffineTransform affine{};
    baseDataToAffine(record, &affine);
    // Supplies the z axis and the final 1, which the six writes below leave alone.
    matrix->setIdentity();
    matrix->m[0] = affine.a;
    matrix->m[1] = affine.b;
    matrix->m[4] = affine.c;
    matrix->m[5] = affine.d;
    matrix->m[12] = record->x;
    matrix->m[13] = record->y;
}

void TransformMath::affineToBaseData(const lark::AffineTransform& affine, BaseData* record) {
    const lark::Vec2 origin(affine.tx, affine.ty);
    // Subtracting the mapped origin removes the translation, so only the direction of the axis is
    // left for the angle.
    const lark::Vec2 yAxis = lark::pointApplyAffineTransform(lark::Vec2(0.0f, 1.0f), affine) - origin;
    const lark::Vec2 xAxis = lark::pointApplyAffineTransform(lark::Vec2(1.0f, 0.0f), affine) - origin;
    axesToBaseData(yAxis, xAxis, record);
    // A length is not negative, so a mirror moves into the skews: scaleX -1 with no skew comes
    // back as scaleX 1 and a skewY of half a turn.
    record->scaleX = std::sqrt(affine.a * affine.a + affine.b * affine.b);
    record->scaleY = std::sqrt(affine.c * affine.c + affine.d * affine.d);
    record->x = affine.tx;
    record->y = affine.ty;
}

void TransformMath::matrixToBaseData(const lark::Mat4& matrix, BaseData* record) {
    const lark::Vec2 origin(matrix.m[12], matrix.m[13]);
    const lark::Vec2 yAxis = lark::applyTransformToPoint(lark::Vec2(0.0f, 1.0f), matrix) - origin;
    const lark::Vec2 xAxis = lark::applyTransformToPoint(lark::Vec2(1.0f, 0.0f), matrix) - origin;
    axesToBaseData(yAxis, xAxis, record);
    record->scaleX = std::sqrt(matrix.m[0] * matrix.m[0] + matrix.m[1] * matrix.m[1]);
    record->scaleY = std::sqrt(matrix.m[4] * matrix.m[4] + matrix.m[5] * matrix.m[5]);
    record->x = matrix.m[12];
    record->y = matrix.m[13];
}

void TransformMath::addBaseData(BaseData* target, const BaseData* source) {
    target->x += source->x;
    target->y += source->y;
    target->skewX += source->skewX;
    target->skewY += source->skewY;
    target->scaleX += source->scaleX;
    target->scaleY += source->scaleY;
}

// Scales are subtracted, not divided, so two equal scales leave 0 rather than 1. Tween::play adds
// the 1 back itself.
void TransformMath::subtractBaseData(BaseData* target, const BaseData* source) {
    target->x -= source->x;
    target->y -= source->y;
    target->skewX -= source->skewX;
    target->skewY -= source->skewY;
    target->scaleX -= source->scaleX;
    target->scaleY -= source->scaleY;
}

void TransformMath::makeRelativeToParent(BaseData* record, const BaseData* parent) {
    lark::AffineTransform own{};
    lark::AffineTransform parentAffine{};
    baseDataToAffine(record, &own);
    baseDataToAffine(parent, &parentAffine);
    // The record's own transform applies first, then the parent's inverse, so the parent's scales
    // must not be 0. A record at x 120 with scales 2 under a parent at x 100 with scales 2 becomes
    // x 10 with scales 1.
    affineToBaseData(lark::concatAffineTransforms(own, lark::invertAffineTransform(parentAffine)), record);
}

}  // namespace larkstudio
