// Hit test of a screen point against a rectangle lying in a node's plane.
//
// Menus and UI widgets call it with a node's getWorldToNodeTransform() and
// its content rectangle: the point is cast as a ray through the camera
// (near plane to far plane) and intersected with the z = 0 plane of the
// node's space, so rotated, scaled and 3D-tilted nodes are hit where they
// are drawn.
#pragma once

#include "lark/base/math/Mat4.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"

namespace lark {

class Camera;

// screenPoint is in GL screen coordinates (origin bottom left, points).
// False for a null camera, a rectangle without area and a ray that runs
// parallel to the plane. Otherwise hitPoint (when given) receives where the
// ray meets the plane, in the node's space, and the answer is whether that
// point lies in the rectangle, edges included.
bool screenPointInNodeRect(const Vec2& screenPoint, Camera* camera, const Mat4& worldToLocal,
                           const Rect& rect, Vec3* hitPoint);

}  // namespace lark
