// View frustum of a camera: six planes with outward normals, built from
// the camera's view-projection matrix, and the box culling test.
//
// A frustum that was never built culls nothing. With clipZ off only the
// left, right, bottom and top planes take part.
#pragma once

#include <array>

#include "lark/base/math/Plane.h"

namespace lark {

class AABB;
class Mat4;

class Frustum {
public:
    enum PlaneIndex { LEFT = 0, RIGHT, BOTTOM, TOP, NEAR_PLANE, FAR_PLANE, PLANE_COUNT };

    // Six default planes, clipZ on, not initialised.
    Frustum() = default;

    // Builds the planes from the camera's combined view-projection matrix
    // and marks the frustum initialised. Cameras live above the core, so
    // any camera type that offers getViewProjectionMatrix() is accepted.
    template <typename CameraT>
    bool initFrustum(CameraT* camera) {
        return initFrustum(camera->getViewProjectionMatrix());
    }

    // The same from a view-projection matrix (column-major).
    bool initFrustum(const Mat4& viewProjection);

    // True when the box lies wholly in front of (outside) one plane, tested
    // with the box corner furthest against that plane's normal. False when
    // the frustum was never initialised.
    bool isOutOfFrustum(const AABB& box) const;

    void setClipZ(bool clipZ) { _clipZ = clipZ; }
    bool isClipZ() const { return _clipZ; }
    bool isInitialized() const { return _initialized; }
    const std::array<Plane, PLANE_COUNT>& getPlanes() const { return _planes; }

private:
    std::array<Plane, PLANE_COUNT> _planes{};
    bool _clipZ = true;
    bool _initialized = false;
};

}  // namespace lark
