/*
 * Checks that a frustum takes six outward-facing planes from a view-projection matrix and uses
 * them to reject boxes. A box is out only when it lies wholly beyond at least one plane, so
 * touching or straddling boxes are kept, and so are boxes or matrices holding NaN. Two helper
 * matrices, one perspective and one orthographic, supply the views. Each test initialises its
 * frustum before asking about boxes, except the one that covers the state before initialisation,
 * where nothing is culled.
 */
#include <gtest/gtest.h>

#include <limits>

#include "lark/base/math/AABB.h"
#include "lark/base/math/Frustum.h"
#include "lark/base/math/Mat4.h"
#include "tests/support/FloatSpecials.h"

namespace lark {
namespace {

using test::kInf;
using test::kNaN;

// 60 degree perspective camera at (0, 0, 10) looking at the origin, near 1,
// far 100: at z = 0 the view reaches +-5.77 on x and y.
Mat4 perspectiveViewProjection() {
    Mat4 projection;
    Mat4::createPerspective(60, 1, 1, 100, &projection);
    Mat4 view;
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0), &view);
    // Vectors are columns, so the view on the right acts first and the projection then works on
    // camera-space points.
    return projection * view;
}

// A 960 x 640 screen seen through an orthographic projection, z -1024..1024.
Mat4 orthographicViewProjection() {
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &projection);
    return projection;
}

// Stands in for a camera: anything with getViewProjectionMatrix().
struct FakeCamera {
    // Held by value, so the reference handed out below stays valid as long as the camera itself
    // lives.
    Mat4 viewProjection;
    const Mat4& getViewProjectionMatrix() const { return viewProjection; }
};

TEST(FrustumTest, NeverInitialisedCullsNothing) {
    const Frustum frustum;
    EXPECT_FALSE(frustum.isInitialized());
    EXPECT_TRUE(frustum.isClipZ());
    // The default planes alone would reject this box, since its z starts at 1e6, beyond distance 0
    // along (0, 0, 1). The answer must therefore come from the uninitialised state.
    EXPECT_FALSE(frustum.isOutOfFrustum(AABB(Vec3(1e6f, 1e6f, 1e6f), Vec3(2e6f, 2e6f, 2e6f))));
    for (const Plane& plane : frustum.getPlanes()) {
        EXPECT_EQ(plane.normal, Vec3(0, 0, 1));
        EXPECT_EQ(plane.dist, 0.0f);
    }
}

TEST(FrustumTest, PlanesPointOutwardsWithUnitNormals) {
    Frustum frustum;
    EXPECT_TRUE(frustum.initFrustum(orthographicViewProjection()));
    EXPECT_TRUE(frustum.isInitialized());
    struct Expected {
        Frustum::PlaneIndex index;
        Vec3 normal;
        float dist;
    };
    // The orthographic box 0..960 x 0..640 x -1024..1024, in camera space
    // (the near plane is at z = 1024, the far plane at z = -1024).
    const Expected expected[] = {
        {Frustum::LEFT, {-1, 0, 0}, 0},         {Frustum::RIGHT, {1, 0, 0}, 960},
        {Frustum::BOTTOM, {0, -1, 0}, 0},       {Frustum::TOP, {0, 1, 0}, 640},
        {Frustum::NEAR_PLANE, {0, 0, 1}, 1024}, {Frustum::FAR_PLANE, {0, 0, -1}, 1024},
    };
    // A point p is outside a plane when dot(normal, p) is greater than dist. For RIGHT that means
    // x > 960, and for LEFT -x > 0.
    for (const Expected& e : expected) {
        const Plane& plane = frustum.getPlanes()[e.index];
        EXPECT_NEAR(plane.normal.x, e.normal.x, 1e-6f) << e.index;
        EXPECT_NEAR(plane.normal.y, e.normal.y, 1e-6f) << e.index;
        EXPECT_NEAR(plane.normal.z, e.normal.z, 1e-6f) << e.index;
        // Distances reach 1024, where neighbouring floats are about 1e-4 apart, so this tolerance
        // is wider than the one for normals.
        EXPECT_NEAR(plane.dist, e.dist, 1e-3f) << e.index;
    }

    // Initialising the same object again must replace the orthographic planes with the perspective
    // ones, again normalised.
    frustum.initFrustum(perspectiveViewProjection());
    for (const Plane& plane : frustum.getPlanes()) {
        EXPECT_NEAR(plane.normal.length(), 1.0f, 1e-6f);
    }
}

TEST(FrustumTest, CullsBoxesOfACamera) {
    struct Case {
        const char* name;
        Mat4 viewProjection;
        AABB box;
        bool outWithClipZ;
        bool outWithoutClipZ;
    };
    const Mat4 persp = perspectiveViewProjection();
    const Mat4 ortho = orthographicViewProjection();
    // The perspective near plane lies at z = 9 and the far plane at z = -90. "nearer than near"
    // sits between the near plane and the eye at z = 10, within the four side planes, so only the
    // z planes reject it. "behind the eye" fails without them too: the side planes cross at the
    // eye, and at z = 20 the left one would need x of at least 5.77, while the box reaches only 1.
    const Case cases[] = {
        {"inside", persp, AABB({-1, -1, -1}, {1, 1, 1}), false, false},
        {"left", persp, AABB({-30, -1, -1}, {-20, 1, 1}), true, true},
        {"right", persp, AABB({20, -1, -1}, {30, 1, 1}), true, true},
        {"below", persp, AABB({-1, -30, -1}, {1, -20, 1}), true, true},
        {"above", persp, AABB({-1, 20, -1}, {1, 30, 1}), true, true},
        {"behind the eye", persp, AABB({-1, -1, 20}, {1, 1, 30}), true, true},
        {"beyond far", persp, AABB({-1, -1, -200}, {1, 1, -150}), true, false},
        {"nearer than near", persp, AABB({-0.1f, -0.1f, 9.5f}, {0.1f, 0.1f, 9.8f}), true, false},
        {"straddling left", persp, AABB({-20, -1, -1}, {0, 1, 1}), false, false},
        {"straddling near", persp, AABB({-1, -1, 8}, {1, 1, 9.5f}), false, false},
        {"straddling far", persp, AABB({-1, -1, -95}, {1, 1, -85}), false, false},
        {"enclosing everything", persp, AABB({-1e4f, -1e4f, -1e4f}, {1e4f, 1e4f, 1e4f}), false, false},
        {"2D: on screen", ortho, AABB({100, 100, 0}, {200, 200, 0}), false, false},
        {"2D: off the left edge", ortho, AABB({-50, 100, 0}, {-10, 200, 0}), true, true},
        {"2D: off the top edge", ortho, AABB({100, 700, 0}, {200, 800, 0}), true, true},
        {"2D: straddling the left edge", ortho, AABB({-10, 100, 0}, {10, 200, 0}), false, false},
        {"2D: touching the left edge", ortho, AABB({-10, 100, 0}, {0, 200, 0}), false, false},
        {"2D: behind the far plane", ortho, AABB({100, 100, -3000}, {200, 200, -2000}), true, false},
        // Hostile input: a NaN corner is on no side of any plane, so the box
        // is kept rather than culled.
        {"NaN box", persp, AABB({kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}), false, false},
        {"NaN max, left", persp, AABB({-30, -1, -1}, {kNaN, 1, 1}), false, false},
        {"infinite box", persp, AABB({-kInf, -kInf, -kInf}, {kInf, kInf, kInf}), false, false},
        // Matrices with no planes in them cull nothing.
        {"zero matrix", Mat4::ZERO, AABB({1e6f, 1e6f, 1e6f}, {2e6f, 2e6f, 2e6f}), false, false},
        {"NaN matrix", Mat4(kNaN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
         AABB({-30, -1, -1}, {-20, 1, 1}), false, false},
    };
    for (const Case& c : cases) {
        Frustum frustum;
        frustum.initFrustum(c.viewProjection);
        EXPECT_EQ(frustum.isOutOfFrustum(c.box), c.outWithClipZ) << c.name;
        // The switch takes effect on planes already built, with no new initFrustum call; near and
        // far then stop counting.
        frustum.setClipZ(false);
        EXPECT_EQ(frustum.isOutOfFrustum(c.box), c.outWithoutClipZ) << c.name << " (no clip z)";
    }
}

TEST(FrustumTest, ZeroMatrixLeavesNoNaNInThePlanes) {
    Frustum frustum;
    // Scaling a zero-length normal to unit length would compute 0 / 0. The planes must stay zero
    // instead, and a zero plane rejects nothing because 0 > 0 is false.
    frustum.initFrustum(Mat4::ZERO);
    for (const Plane& plane : frustum.getPlanes()) {
        EXPECT_EQ(plane.normal, Vec3(0, 0, 0));
        EXPECT_EQ(plane.dist, 0.0f);
    }
}

TEST(FrustumTest, InitFromACameraUsesItsViewProjection) {
    const FakeCamera camera{perspectiveViewProjection()};
    Frustum fromCamera;
    EXPECT_TRUE(fromCamera.initFrustum(&camera));
    Frustum fromMatrix;
    fromMatrix.initFrustum(camera.viewProjection);
    // Exact equality is fair here because both frustums start from the same matrix values.
    for (int i = 0; i < Frustum::PLANE_COUNT; ++i) {
        EXPECT_EQ(fromCamera.getPlanes()[i].normal, fromMatrix.getPlanes()[i].normal);
        EXPECT_EQ(fromCamera.getPlanes()[i].dist, fromMatrix.getPlanes()[i].dist);
    }
    EXPECT_TRUE(fromCamera.isInitialized());
}

}  // namespace
}  // namespace lark
