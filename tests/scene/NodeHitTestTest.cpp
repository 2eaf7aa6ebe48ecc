/*
 * Checks the test that decides whether a screen point falls on a node's rectangle. A camera turns
 * the point into a ray, the node's world-to-local matrix carries the ray into node space, and the
 * place where it meets the plane z = 0 is compared with the rectangle. That place is reported for
 * hits and for misses beside the rectangle, but left unwritten when there is no camera, no area or
 * no crossing. Each test starts from a headless director, because the cameras take their
 * projection and view size from it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scene/NodeHitTest.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace {

constexpr float kViewWidth = 960.0f;
constexpr float kViewHeight = 640.0f;
// A value no case produces, so finding it unchanged afterwards proves that the function did not
// write its output.
const Vec3 kUntouched(-7.0f, -7.0f, -7.0f);

// A director with a 960 x 640 headless view and its default camera.
class HitTestTest : public ::testing::Test {
protected:
    void SetUp() override { director = test::startHeadlessDirector(Size(kViewWidth, kViewHeight)); }

    void TearDown() override {
        // Autoreleased nodes and cameras must go while the director still exists, so the pool is
        // emptied before the shutdown.
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::shutDownDirector();
    }

    // The projection is set first, because the camera is created to match the one in force at that
    // moment.
    Camera* defaultCamera(Director::Projection projection) {
        director->setProjection(projection);
        return Camera::create();
    }

    // A 100 x 50 node whose bottom-left corner sits at (200, 100).
    static Node* box() {
        Node* node = Node::create();
        node->setContentSize(Size(100.0f, 50.0f));
        node->setPosition(200.0f, 100.0f);
        return node;
    }

    // The rectangle is given in the node's own space, starting at 0, so position, rotation and
    // scale enter through the matrix alone. The pointer where may be null if only the answer
    // matters.
    static bool hit(Camera* camera, Node* node, const Vec2& point, Vec3* where) {
        const Size& size = node->getContentSize();
        return screenPointInNodeRect(point, camera, node->getWorldToNodeTransform(),
                                     Rect(0.0f, 0.0f, size.width, size.height), where);
    }

    Director* director = nullptr;
};

TEST_F(HitTestTest, PointsAgainstPlainRotatedAndScaledNodes) {
    struct Case {
        const char* name;
        float rotation;
        float scale;
        Vec2 screen;
        bool inside;
        Vec2 local;
    };
    // Local points follow by undoing the transform. Scaled by 2, (350, 190) lies (150, 90) from
    // the corner, which halves to (75, 45). Rotated, (225, 50) lies 25 right of and 50 below the
    // corner, which reads as local (50, 25).
    const Case cases[] = {
        {"inside", 0.0f, 1.0f, {250.0f, 125.0f}, true, {50.0f, 25.0f}},
        {"left of the box", 0.0f, 1.0f, {199.0f, 125.0f}, false, {-1.0f, 25.0f}},
        {"above the box", 0.0f, 1.0f, {250.0f, 151.0f}, false, {50.0f, 51.0f}},
        {"just inside the corner", 0.0f, 1.0f, {200.5f, 100.5f}, true, {0.5f, 0.5f}},
        // Turned 90 degrees clockwise about its corner: local x runs down.
        {"rotated, inside", 90.0f, 1.0f, {225.0f, 50.0f}, true, {50.0f, 25.0f}},
        {"rotated, where it used to be", 90.0f, 1.0f, {250.0f, 125.0f}, false, {-25.0f, 50.0f}},
        {"scaled, inside", 0.0f, 2.0f, {350.0f, 190.0f}, true, {75.0f, 45.0f}},
        {"scaled, outside", 0.0f, 2.0f, {350.0f, 210.0f}, false, {75.0f, 55.0f}},
    };
    Camera* camera = defaultCamera(Director::Projection::_2D);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = box();
        node->setRotation(c.rotation);
        node->setScale(c.scale);
        Vec3 where = kUntouched;
        EXPECT_EQ(hit(camera, node, c.screen, &where), c.inside);
        // The local point is checked for misses too: a ray that meets the plane outside the
        // rectangle still reports where.
        EXPECT_NEAR(where.x, c.local.x, 1e-3f);
        EXPECT_NEAR(where.y, c.local.y, 1e-3f);
        EXPECT_NEAR(where.z, 0.0f, 1e-3f);
    }
}

TEST_F(HitTestTest, PerspectiveCameraHitsWhereTheNodeIsDrawn) {
    Camera* camera = defaultCamera(Director::Projection::_3D);
    Node* node = Node::create();
    node->setContentSize(Size(100.0f, 100.0f));
    node->setPosition(430.0f, 270.0f);

    Vec3 where = kUntouched;
    // The middle of the 960 x 640 view is (480, 320), which is (50, 50) from the node's corner.
    // The tolerance is wider than in the 2D cases because unprojecting through a perspective loses
    // more float precision.
    EXPECT_TRUE(hit(camera, node, Vec2(480.0f, 320.0f), &where));
    EXPECT_NEAR(where.x, 50.0f, 0.05f);
    EXPECT_NEAR(where.y, 50.0f, 0.05f);
    EXPECT_NEAR(where.z, 0.0f, 0.05f);
    EXPECT_FALSE(hit(camera, node, Vec2(10.0f, 10.0f), nullptr));
}

TEST_F(HitTestTest, RefusesWithoutCameraOrArea) {
    Camera* camera = defaultCamera(Director::Projection::_2D);
    struct Case {
        const char* name;
        Camera* camera;
        Rect rect;
    };
    const Case cases[] = {
        {"no camera", nullptr, Rect(0.0f, 0.0f, 10.0f, 10.0f)},
        {"zero width", camera, Rect(0.0f, 0.0f, 0.0f, 10.0f)},
        {"zero height", camera, Rect(0.0f, 0.0f, 10.0f, 0.0f)},
        {"negative width", camera, Rect(0.0f, 0.0f, -10.0f, 10.0f)},
        {"NaN height", camera, Rect(0.0f, 0.0f, 10.0f, std::nanf(""))},
    };
    // NaN compares false with everything, so a check written as "height <= 0" would let that case
    // through.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 where = kUntouched;
        EXPECT_FALSE(screenPointInNodeRect(Vec2(0.0f, 0.0f), c.camera, Mat4::IDENTITY, c.rect, &where));
        EXPECT_EQ(where, kUntouched);
    }
}

TEST_F(HitTestTest, RayAlongThePlaneIsNoHit) {
    Camera* camera = defaultCamera(Director::Projection::_2D);
    // World z becomes local x and world x local z: the camera's ray runs
    // inside the node's plane.
    Mat4 sideways;
    // The matrix is stored by columns: m[8] feeds world z into local x, and m[2] feeds world x
    // into local z. The ray runs along world z, so its local z never changes and it has no single
    // crossing with the plane.
    sideways.m[0] = 0.0f;
    sideways.m[2] = 1.0f;
    sideways.m[8] = 1.0f;
    sideways.m[10] = 0.0f;
    // With the whole diagonal zero, every point maps to zero, w included, so no ray is left to
    // intersect.
    Mat4 collapsed;
    collapsed.m[0] = collapsed.m[5] = collapsed.m[10] = collapsed.m[15] = 0.0f;

    for (const Mat4& worldToLocal : {sideways, collapsed}) {
        Vec3 where = kUntouched;
        EXPECT_FALSE(screenPointInNodeRect(Vec2(5.0f, 5.0f), camera, worldToLocal,
                                           Rect(0.0f, 0.0f, 10.0f, 10.0f), &where));
        EXPECT_EQ(where, kUntouched);
    }
}

}  // namespace
}  // namespace lark
