// Camera actions: the look-at view installed as the target's additional
// transform, turning about the anchor point, and the orbit's eye over its
// sphere, including a radius taken from the current eye.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "lark/actions/ActionCamera.h"
#include "lark/actions/OrbitCamera.h"
#include "lark/actions/ReverseTime.h"
#include "lark/base/math/Mat4.h"
#include "tests/support/ActionTestSupport.h"

namespace lark {
namespace {

using ActionCameraTest = test::ActionFixture;

// Autorelease hands the creation reference to the pool, so the tests use the camera without
// releasing it.
ActionCamera* makeCamera() {
    auto* camera = new ActionCamera();
    camera->initWithDuration(1.0f);
    camera->autorelease();
    return camera;
}

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(ActionCameraTest, LookAtBecomesTheAdditionalTransformAboutTheAnchor) {
    Node* node = Node::create();
    ActionCamera* camera = makeCamera();
    camera->startWithTarget(node);
    EXPECT_EQ(node->getNodeToParentTransform(), Mat4::IDENTITY) << "starting installs nothing";

    // No update runs between this call and the check below, so with a target set the setter itself
    // must install the new view.
    camera->setEye(0, 0, 1);
    Mat4 lookAt;
    Mat4::createLookAt(Vec3(0, 0, 1), Vec3::ZERO, Vec3(0, 1, 0), &lookAt);
    EXPECT_EQ(node->getNodeToParentTransform(), lookAt);

    // Size 10 by 20 with anchor 0.5, 0.5 puts the anchor point at (5, 10). The expected matrix is
    // the view between a translation by that point and its inverse, with no other term, so the
    // node's own position and anchor must add nothing here.
    Node* anchored = Node::create();
    anchored->setContentSize(Size(10, 20));
    anchored->setAnchorPoint(Vec2(0.5f, 0.5f));
    anchored->setIgnoreAnchorPointForPosition(true);
    ActionCamera* turning = makeCamera();
    turning->startWithTarget(anchored);
    turning->setCenter(Vec3(1, 0, 0));
    Mat4 expected;
    Mat4::createTranslation(5, 10, 0, &expected);
    Mat4 view;
    // Only the center was set, so the eye is still the initial (0, 0, FLT_EPSILON) and up is still
    // the y axis.
    Mat4::createLookAt(Vec3(0, 0, FLT_EPSILON), Vec3(1, 0, 0), Vec3(0, 1, 0), &view);
    Mat4 back;
    Mat4::createTranslation(-5, -10, 0, &back);
    expected = expected * view * back;
    const Mat4 actual = anchored->getNodeToParentTransform();
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(actual.m[k], expected.m[k], 1e-4f) << k;
    }
}

TEST_F(ActionCameraTest, SettersWithoutATargetOnlyStore) {
    ActionCamera* camera = makeCamera();
    camera->setEye(Vec3(1, 2, 3));
    camera->setUp(Vec3(0, 0, 1));
    EXPECT_EQ(camera->getEye(), Vec3(1, 2, 3));
    EXPECT_EQ(camera->getUp(), Vec3(0, 0, 1));
    EXPECT_EQ(camera->clone()->getEye(), Vec3(0, 0, FLT_EPSILON)) << "a copy starts from the initial vectors";
    // The camera has no reverse of its own kind: it comes back wrapped in an action that plays it
    // backwards.
    EXPECT_NE(dynamic_cast<ReverseTime*>(camera->reverse()), nullptr);
}

TEST_F(ActionCameraTest, OrbitTurnsTheEyeFromPlusZOverTheXAxisToMinusZ) {
    Node* node = Node::create();
    // The arguments are duration, then radius, zenith and azimuth, each followed by its change,
    // with angles in degrees. Here the radius stays 1 while the zenith runs from 0 to 180.
    OrbitCamera* orbit = OrbitCamera::create(1, 1, 0, 0, 180, 0, 0);
    orbit->startWithTarget(node);
    orbit->update(0.0f);
    // The eye lies at the radius times FLT_EPSILON, about 1.2e-7, so the tolerance has to be far
    // smaller than that to tell one position from another.
    expectNear(orbit->getEye(), Vec3(0, 0, FLT_EPSILON), 1e-12f);
    orbit->update(0.5f);
    expectNear(orbit->getEye(), Vec3(FLT_EPSILON, 0, 0), 1e-12f);
    orbit->update(1.0f);
    expectNear(orbit->getEye(), Vec3(0, 0, -FLT_EPSILON), 1e-12f);
    float radius = 0;
    float zenith = 0;
    float azimuth = 0;
    // Reads the sphere back from the eye: radius 1 again, and the zenith in radians, so 180
    // degrees returns as pi.
    orbit->sphericalRadius(&radius, &zenith, &azimuth);
    EXPECT_NEAR(radius, 1.0f, 1e-4f);
    EXPECT_NEAR(zenith, 3.1415927f, 1e-3f);
}

TEST_F(ActionCameraTest, OrbitTakesMissingValuesFromTheCurrentEye) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Node* node = Node::create();
    // A NaN asks for the value to be taken from the eye when the action starts, while the changes
    // stay plain numbers: radius +1 and zenith +90.
    OrbitCamera* orbit = OrbitCamera::create(2, nan, 1, nan, 90, nan, 0);
    orbit->startWithTarget(node);
    orbit->update(0.0f);
    // A fresh eye sits at (0, 0, FLT_EPSILON): radius 1, zenith 0.
    expectNear(orbit->getEye(), Vec3(0, 0, FLT_EPSILON), 1e-12f);
    orbit->update(1.0f);
    // Radius 2 at zenith 90 degrees, azimuth 0: on the x axis.
    expectNear(orbit->getEye(), Vec3(2 * FLT_EPSILON, 0, 0), 1e-12f);

    OrbitCamera* copy = orbit->clone();
    EXPECT_EQ(copy->getDuration(), 2.0f);
    // The copy starts on a new node with a fresh eye of its own and must still end at the same
    // point.
    copy->startWithTarget(Node::create());
    copy->update(1.0f);
    expectNear(copy->getEye(), Vec3(2 * FLT_EPSILON, 0, 0), 1e-12f);
}

}  // namespace
}  // namespace lark
