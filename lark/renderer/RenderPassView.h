// The view of one camera pass, as the renderer needs it for culling and for
// the depth of 3D commands.
//
// The scene hands it to the renderer when it starts rendering its tree
// through a camera and takes it back when the pass ends; outside a pass the
// renderer has none, so nothing is culled and 3D commands keep their last
// depth. Only the running scene's default camera culls: other cameras may
// look anywhere, so their passes draw everything.
#pragma once

#include "lark/base/math/Mat4.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"

namespace lark {

struct RenderPassView {
    // Whether nodes outside the visible rectangle may be skipped.
    bool culls = false;
    // The part of the design space on the screen, in points.
    Rect visibleRect;
    // The camera's view (the inverse of its world transform) and
    // view-projection.
    Mat4 view;
    Mat4 viewProjection;
    // The window size in points that projections map onto.
    Size windowSize;

    // Distance of the transform's origin in front of the camera.
    float depthOf(const Mat4& transform) const { return depthInView(view, transform); }
    // A world point in window points, origin at the bottom left.
    Vec2 projectToWindow(const Vec3& point) const { return projectGL(viewProjection, windowSize, point); }

    // The two formulas, shared with the camera that the view comes from.
    static float depthInView(const Mat4& view, const Mat4& transform);
    static Vec2 projectGL(const Mat4& viewProjection, const Size& windowSize, const Vec3& point);
};

}  // namespace lark
