#include "lark/renderer/RenderPassView.h"

#include "lark/base/math/Vec4.h"

namespace lark {

float RenderPassView::depthInView(const Mat4& view, const Mat4& transform) {
    const float x = transform.m[12];
    const float y = transform.m[13];
    const float z = transform.m[14];
    return -(view.m[2] * x + view.m[6] * y + view.m[10] * z + view.m[14]);
}

Vec2 RenderPassView::projectGL(const Mat4& viewProjection, const Size& windowSize, const Vec3& point) {
    Vec4 clip;
    viewProjection.transformVector(Vec4(point.x, point.y, point.z, 1.0f), &clip);
    // A point in the eye plane has w = 0: it keeps its clip coordinates
    // rather than turning into infinities.
    if (clip.w != 0.0f) {
        clip.x /= clip.w;
        clip.y /= clip.w;
    }
    return Vec2((clip.x + 1.0f) * 0.5f * windowSize.width, (clip.y + 1.0f) * 0.5f * windowSize.height);
}

}  // namespace lark
