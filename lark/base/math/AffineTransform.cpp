/*
 * Applies, combines and inverts 2D transforms, held as six floats or as a 4x4 matrix, and converts
 * between the two forms. Rectangles go corner by corner through the matching point function, and
 * one shared helper takes the extremes. No function keeps state, so calls need no particular
 * order.
 */
#include "lark/base/math/AffineTransform.h"

#include <algorithm>

namespace lark {

Vec2 pointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    // The cast on the first factor makes each product double, so the sum is rounded to float only
    // once, at the return.
    const double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    const double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

Vec2 applyTransformToPoint(const Vec2& point, const Mat4& m) {
    Vec3 v;
    m.transformVector(point.x, point.y, 0.0f, 1.0f, &v);
    return Vec2(v.x, v.y);
}

namespace {

// Sizes are differences of extremes, so a mirroring transform still gives positive ones: x from
// -10 to 0 yields minX -10 and width 10.
Rect boundingBox(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3) {
    const float minX = std::min({p0.x, p1.x, p2.x, p3.x});
    const float maxX = std::max({p0.x, p1.x, p2.x, p3.x});
    const float minY = std::min({p0.y, p1.y, p2.y, p3.y});
    const float maxY = std::max({p0.y, p1.y, p2.y, p3.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

// All four corners are needed because a rotation can make any of them an extreme. With a = 0, b =
// 1, c = -1, d = 0, the rectangle at (0, 0) sized 2 by 1 becomes one at (-1, 0) sized 1 by 2.
Rect applyAffineTransformToRect(const Rect& rect, const AffineTransform& t) {
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    return boundingBox(
        pointApplyAffineTransform(Vec2(left, bottom), t), pointApplyAffineTransform(Vec2(right, bottom), t),
        pointApplyAffineTransform(Vec2(left, top), t), pointApplyAffineTransform(Vec2(right, top), t));
}

Rect applyTransformToRect(const Rect& rect, const Mat4& m) {
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    return boundingBox(applyTransformToPoint(Vec2(left, bottom), m),
                       applyTransformToPoint(Vec2(right, bottom), m),
                       applyTransformToPoint(Vec2(left, top), m), applyTransformToPoint(Vec2(right, top), m));
}

// Order matters: scaling by 2 and then moving by 10 gives tx = 10, while moving first gives tx =
// 10 * 2 = 20.
AffineTransform concatAffineTransforms(const AffineTransform& t1, const AffineTransform& t2) {
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// With column vectors t2 acts on a point first, the reverse of concatAffineTransforms.
Mat4 concatTransforms(const Mat4& t1, const Mat4& t2) {
    return t1 * t2;
}

// The translation is carried back through the inverted 2x2 part. For scale 2 and tx = 10, k is
// 0.25, a becomes 0.5 and tx becomes 0.25 * (0 - 2 * 10) = -5, so 12 maps back to 1.
AffineTransform invertAffineTransform(const AffineTransform& t) {
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform{
        k * t.d, -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx), k * (t.b * t.tx - t.a * t.ty)};
}

void affineTransformToMatrix(const AffineTransform& t, float* m) {
    m[0] = t.a;
    m[1] = t.b;
    m[2] = 0.0f;
    m[3] = 0.0f;
    m[4] = t.c;
    m[5] = t.d;
    m[6] = 0.0f;
    m[7] = 0.0f;
    m[8] = 0.0f;
    m[9] = 0.0f;
    m[10] = 1.0f;
    m[11] = 0.0f;
    m[12] = t.tx;
    m[13] = t.ty;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void matrixToAffineTransform(const float* m, AffineTransform* t) {
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

}  // namespace lark
