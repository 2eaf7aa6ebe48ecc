#include "lark/base/math/Vec2.h"

#include <algorithm>

namespace lark {

void Vec2::normalizeSlow() {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // Finite components whose squares overflow: bring the largest to 1 first
    // so that the length is representable.
    const float largest = std::max(std::fabs(x), std::fabs(y));
    const float sx = x / largest;
    const float sy = y / largest;
    const float inv = 1.0f / std::sqrt(sx * sx + sy * sy);
    x = sx * inv;
    y = sy * inv;
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const {
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    const float cosA = std::cos(angle);
    const float sinA = std::sin(angle);
    return Vec2(pivot.x + dx * cosA - dy * sinA, pivot.y + dy * cosA + dx * sinA);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S, float* T) {
    if (A == B || C == D) return false;

    const float denom = (B.x - A.x) * (D.y - C.y) - (D.x - C.x) * (B.y - A.y);
    if (denom == 0.0f) return false;
    // Without a finite determinant S and T would come out as NaN.
    if (!std::isfinite(denom)) return false;

    if (S) *S = ((D.x - C.x) * (A.y - C.y) - (A.x - C.x) * (D.y - C.y)) / denom;
    if (T) *T = ((A.y - C.y) * (B.x - A.x) - (A.x - C.x) * (B.y - A.y)) / denom;
    return true;
}

}  // namespace lark
